#pragma once

#include "engine/devices/KTAVDeviceObserverSubject.h"

// The CoreAudio subject: it listens to nothing and never notifies by itself.
// It carries the subject map, so the application's observers added through
// it are registered like those of its sister subjects.
class KTAVDeviceObserverSubjectCoreAudio : public KTAVDeviceObserverSubject {
public:
    KTAVDeviceObserverSubjectCoreAudio();

    // The unit's Init and Deinit.
    KTAVResult Init() override;
    void Deinit() override;
};
