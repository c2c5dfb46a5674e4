#include "engine/devices/KTAVDeviceObserverSubjectCoreAudio.h"

KTAVDeviceObserverSubjectCoreAudio::KTAVDeviceObserverSubjectCoreAudio()
    : KTAVDeviceObserverSubject("Device Observer Subject (Core Audiio)", KTAVDeviceObserverSubject::GetPropertyList())
{
}

KTAVResult KTAVDeviceObserverSubjectCoreAudio::Init()
{
    return KTAVUnit::Init();
}

void KTAVDeviceObserverSubjectCoreAudio::Deinit()
{
    KTAVUnit::Deinit();
}
