#include "engine/registration/KTAVEngineUnitRegistration.h"

#include "engine/devices/KTAVDevicePlatformServices.h"
#include "engine/devices/KTAVSourceAudioTestGenerator.h"
#include "engine/devices/KTAVSourceTest.h"
#include "engine/devices/KTAVSourceVideoTest.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "engine/recording/KTAVRecordingServices.h"
#include "engine/units/KTAVUnitTypeRegistry.h"

namespace {

constexpr int32_t kProcessorFilterType = 1;
constexpr int32_t kSourceTypeTestGenerator = 1;
constexpr int32_t kSourceTypeAudioTestGenerator = 6;
constexpr int32_t kSourceTypeVideoTestGenerator = 7;

} // namespace

void KTAVRegisterEngineUnits()
{
    KTAVUnitTypeRegistry& registry = KTAVUnitTypeRegistry::GetInstance();
    registry.RegisterFilter<KTAVProcessor>(kProcessorFilterType);
    registry.RegisterSource<KTAVSourceTest>(kSourceTypeTestGenerator);
    registry.RegisterSource<KTAVSourceAudioTestGenerator>(kSourceTypeAudioTestGenerator);
    registry.RegisterSource<KTAVSourceVideoTest>(kSourceTypeVideoTestGenerator);
    // The device and recording layers the engine manager reaches.
    KTAVDevicePlatformServices::Install();
    KTAVRecordingServices::Install();
}
