#include "tests/support/KTAVScopedPreviewPipelineUnits.h"

#include "tests/support/KTAVTestAudioRenderer.h"
#include "tests/support/KTAVTestCaptureSource.h"
#include "tests/support/KTAVTestMP4Multiplexer.h"
#include "tests/support/KTAVTestNDISink.h"
#include "tests/support/KTAVTestPreviewSink.h"
#include "tests/support/KTAVTestVideoRenderer.h"

namespace {

template <class Sink>
KTAVScopedUnitType RegisterSink(int32_t type, bool leaveOut = false,
                                KTAVUnitTypeRegistry::Tier tier = KTAVUnitTypeRegistry::Tier::Portable)
{
    // A left-out type is still registered, but with a null constructor, instead of being skipped.
    // The tier is passed on either way.
    if (leaveOut)
        return KTAVScopedUnitType::Sink(type, nullptr, tier);
    return KTAVScopedUnitType::Sink(
        type,
        [](const KTAVSinkCreationDescriptor& descriptor) {
            return std::shared_ptr<KTAVSink>(std::make_shared<Sink>(descriptor));
        },
        tier);
}

} // namespace

// A default Leave has both flags false, so both renderers get a working constructor.
KTAVScopedPreviewPipelineUnits::KTAVScopedPreviewPipelineUnits()
    : KTAVScopedPreviewPipelineUnits(Leave{})
{
}

KTAVScopedPreviewPipelineUnits::KTAVScopedPreviewPipelineUnits(Leave leave)
    : mPreviewSink(RegisterSink<KTAVTestPreviewSink>(1)),
      mVideoRenderer(RegisterSink<KTAVTestVideoRenderer>(3, leave.videoRenderer)),
      mAudioRenderer(RegisterSink<KTAVTestAudioRenderer>(5, leave.audioRenderer)),
      // In the platform tier, where the engine's own NDI sink registers.
      mNDISink(RegisterSink<KTAVTestNDISink>(8, false, KTAVUnitTypeRegistry::Tier::Platform)),
      mMultiplexer(KTAVScopedUnitType::Filter(12,
                                              [](const KTAVFilterCreationDescriptor& descriptor) {
                                                  return std::shared_ptr<KTAVFilter>(
                                                      std::make_shared<KTAVTestMP4Multiplexer>(descriptor));
                                              })),
      mLiveCommentarySource(KTAVTestCaptureSource::Register(2, false, true))
{
}
