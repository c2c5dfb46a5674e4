/*
 * Turns a creation descriptor or encoder selector into a unit wired into the graph. Every factory
 * asks its platform hook first and turns to the registry's portable tier only when the hook
 * returns nothing. The result, null or not, goes through FinishUnit, which links the owner, runs
 * the factory's readying step if asked and assigns the out reference.
 */
#include "engine/units/KTAVUnitFactories.h"

#include "engine/settings/KTAVVideoEncoderSelector.h"
#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVPlatformHooks.h"
#include "engine/units/KTAVSink.h"
#include "engine/units/KTAVSource.h"
#include "engine/units/KTAVUnitTypeRegistry.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <utility>

namespace {

constexpr int32_t kVideoEncoderFilterType = 5;
constexpr int32_t kPortableVideoEncoderType = 1;

using Tier = KTAVUnitTypeRegistry::Tier;

// Steps common to every kind once a unit exists (or not): hook it into the
// graph, ready it when asked, hand it out on success.
template <class Ready>
KTAVResult FinishUnit(const KTAVUnitPtr& made, int32_t failureCode, KTAVUnitPtr& out, const KTAVUnitPtr& owner,
                      bool ready, Ready&& readyUnit)
{
    // Nothing has been linked yet, so a null unit leaves the owner's child list and the caller's
    // out reference as they were.
    if (!made)
        return failureCode;
    // Both links are made before the readying step, so an Init or pin creation can already reach
    // the owner. Without an owner no child entry is made, and the unit gets an empty owner
    // reference.
    if (owner)
        owner->AddChildUnit(made);
    made->SetOwner(owner);
    // With ready false the result is Ok, so the unit is handed out unreadied and the caller has to
    // ready it later.
    KTAVResult result = ready ? readyUnit() : KTAVResult(KTAVResult::Ok);
    // A unit that could not be readied is not handed out, but stays in its
    // owner's child list until the owner is deinitialised.
    if (result.Succeeded())
        out = made;
    return result;
}

} // namespace

KTAVResult CreateSourceUnit(const KTAVSourceCreationDescriptor& descriptor, KTAVUnitPtr& unit,
                            const KTAVUnitPtr& owner, bool createPins)
{
    std::shared_ptr<KTAVSource> source = CreateSourcePlatformSpecific(descriptor);
    if (!source) {
        source = KTAVUnitTypeRegistry::GetInstance().MakeSource(Tier::Portable, descriptor);
        if (!source)
            KTAVAssertionFailed();
    }
    // FinishUnit sees only a KTAVUnitPtr, so the lambda brings the typed pointer that
    // CreateOutputPins needs. Capturing by reference is enough because the lambda runs before
    // FinishUnit returns.
    return FinishUnit(source, KTAVResult::ErrUnknown, unit, owner, createPins,
                      [&source] { return source->CreateOutputPins(KTAVPinQueueModePull); });
}

KTAVResult CreateSinkUnit(const KTAVSinkCreationDescriptor& descriptor, KTAVUnitPtr& unit, const KTAVUnitPtr& owner,
                          bool initialise)
{
    std::shared_ptr<KTAVSink> sink = CreateSinkPlatformSpecific(descriptor);
    if (!sink) {
        sink = KTAVUnitTypeRegistry::GetInstance().MakeSink(Tier::Portable, descriptor);
        if (!sink)
            KTAVAssertionFailed();
    }
    return FinishUnit(sink, KTAVResult::ErrUnknownUnit, unit, owner, initialise, [&sink] { return sink->Init(); });
}

KTAVResult CreateFilterUnit(const KTAVFilterCreationDescriptor& descriptor, KTAVUnitPtr& unit,
                            const KTAVUnitPtr& owner, bool initialise)
{
    // The hook is asked whatever the filter type is; the type test below restricts the registry
    // lookup only.
    std::shared_ptr<KTAVFilter> filter = CreateVideoDecoderPlatformSpecific(descriptor);
    if (!filter) {
        // Video encoders come only from the video-encoder factory.
        if (descriptor.filterType != kVideoEncoderFilterType)
            filter = KTAVUnitTypeRegistry::GetInstance().MakeFilter(Tier::Portable, descriptor);
        if (!filter)
            KTAVAssertionFailed();
    }
    return FinishUnit(filter, KTAVResult::ErrUnknownUnit, unit, owner, initialise,
                      [&filter] { return filter->Init(); });
}

KTAVResult CreateVideoEncoderUnit(const KTAVVideoEncoderSelector& selector, KTAVUnitPtr& unit,
                                  const KTAVUnitPtr& owner, bool initialise, uint8_t encoderFlag)
{
    std::shared_ptr<KTAVFilter> encoder = CreateVideoEncoderPlatformSpecific(selector, encoderFlag);
    if (!encoder) {
        // Only type 1 has a portable fallback; with type 2, for example, the hook is the sole
        // source of an encoder.
        if (selector.mEncoderType == kPortableVideoEncoderType) {
            // The caller supplies no filter descriptor, so one with filter type 5 is built here
            // for the registry.
            const KTAVFilterCreationDescriptor descriptor{kVideoEncoderFilterType, false};
            encoder = KTAVUnitTypeRegistry::GetInstance().MakeVideoEncoder(Tier::Portable, selector.mEncoderType,
                                                                           descriptor, encoderFlag);
        }
        if (!encoder)
            KTAVAssertionFailed();
    }
    if (!encoder)
        KTAVAssertionFailed();
    return FinishUnit(encoder, KTAVResult::ErrUnknownUnit, unit, owner, initialise,
                      [&encoder] { return encoder->Init(); });
}
