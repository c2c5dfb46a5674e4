#include "engine/registration/KTAVEngineUnitRegistration.h"

#include "engine/pipelines/KTAVProcessor.h"
#include "engine/units/KTAVUnitTypeRegistry.h"

namespace {

constexpr int32_t kProcessorFilterType = 1;

} // namespace

void KTAVRegisterEngineUnits()
{
    KTAVUnitTypeRegistry& registry = KTAVUnitTypeRegistry::GetInstance();
    registry.RegisterFilter<KTAVProcessor>(kProcessorFilterType);
}
