/*
 * Registers three filter types through one template; the members hold the registrations, so they
 * end with the object.
 */
#include "tests/support/KTAVScopedPipelineUnits.h"

#include "engine/pipelines/KTAVProcessor.h"
#include "tests/support/KTAVTestAudioMixer.h"
#include "tests/support/KTAVTestVideoMixer.h"

namespace {

template <class Unit>
KTAVScopedUnitType ScopedFilter(int32_t type)
{
    // The lambda captures nothing, so it stays valid after ScopedFilter returns.
    return KTAVScopedUnitType::Filter(type, [](const KTAVFilterCreationDescriptor& descriptor) {
        return std::shared_ptr<KTAVFilter>(std::make_shared<Unit>(descriptor));
    });
}

} // namespace

KTAVScopedPipelineUnits::KTAVScopedPipelineUnits()
    : mProcessor(ScopedFilter<KTAVProcessor>(1)),
      mVideoMixer(ScopedFilter<KTAVTestVideoMixer>(4)),
      mAudioMixer(ScopedFilter<KTAVTestAudioMixer>(8))
{
}
