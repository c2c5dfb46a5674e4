/*
 * Turns a CoreVideo frame into a Metal frame over the same surface as one node of a frame
 * conversion. The factory's GetCost decides whether the node is offered, and Perform repeats the
 * traits check before it does the work. Perform finds the aliasing device for the destination
 * spec, locks the source for aliasing, and builds the new frame from that lock. The destination is
 * assigned only after each step has succeeded, so it stays empty on failure.
 */
#include "portable-core/frames/metal/CoreVideoToMetalAlias.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/corevideo/CCoreVideoFrame.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasingDevice.h"
#include "portable-core/frames/metal/MetalConversionNodeSupport.h"
#include "portable-core/logging/CLogMessage.h"
#include "portable-core/objects/CrossModuleDynCast.h"

using namespace MetalConversionNodeSupport;

namespace {

constexpr AFResult kIncongruent = static_cast<AFResult>(0x8BF5000F);
constexpr AFResult kInvalidPointer = static_cast<AFResult>(0x80004003);
constexpr AFResult kInvalidArgument = static_cast<AFResult>(0x80070057);
constexpr int kLogError = 5;
constexpr const char* kPerformOrigin =
    "virtual AFResult CoreVideoToMetalAlias::Perform(CAbstractFrameConversionRunState &, const CAbstractFramePtr &, "
    "CAbstractFramePtr &, unsigned int) const";

} // namespace

CoreVideoToMetalAlias::CoreVideoToMetalAlias(const CAbstractFrameConversionNodeArgs& args,
                                             const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

AFResult CoreVideoToMetalAlias::Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                        CAbstractFramePtr& destination, unsigned) const
{
    const CAbstractFrameConversion& conversion = GetConversion();
    // The node creates its output itself, so a destination supplied by the caller or an operation
    // other than construct is refused before anything is locked.
    if (destination || conversion.GetDest().mOperation != kFrameOpModeConstruct)
        return kIncongruent;
    // A null source fails here too, because dynamic_cast of a null pointer yields null.
    if (!dynamic_cast<CCoreVideoFrame*>(source.get()))
        return kInvalidPointer;

    AFResult hr = 0;
    CAbstractFrameLockedPtr locked;
    CMetalFramePtr made;
    // Uses the same match rule as GetCost; keep the two in step, or the factory could offer
    // conversions that fail here.
    if (!conversion.GetSource().mSpec.GetTraits().Matches(conversion.GetDest().mSpec.GetTraits(),
                                                          CImageMatchRule{7, 7, 7})) {
        hr = Fail(kInvalidPointer, state, 1645);
    } else {
        CMetalCoreVideoAliasingDevicePtr device;
        if (state.GetConverter() && state.GetConverter()->GetDeviceSet()) {
            const CAbstractFrameDevicePtr found =
                state.GetConverter()->GetDeviceSet()->GetDeviceForSpec(conversion.GetDest().mSpec, true, true);
            // A device of another kind leaves the pointer null after the cast and is treated like
            // no device at all.
            if (found)
                device = found.DynamicCast<CMetalCoreVideoAliasingDevice>();
        }
        if (!device) {
            hr = Fail(kInvalidArgument, state, 1647);
        } else {
            CAbstractAliasingPars aliasing;
            aliasing.mDevice = CAbstractFrameDevicePtr(device);
            AFResult code = 0;
            locked = source->LockForAliasing(true, conversion.mAliasingTimeout, aliasing, true, &code);
            if (!locked) {
                // A missing lock must not pass for success: if code is still 0 or is positive, the
                // generic failure is used in its place, and a negative code is passed on as it is.
                hr = Fail(code < 0 ? code : static_cast<AFResult>(kNoxResultGenericFailure), state, 1651);
            } else if (const AFResult made_hr = CMetalCoreVideoAliasingDevice::MakeAliasedFrame(made, device, locked,
                                                                                                 nullptr);
                       made_hr != 0) {
                hr = Fail(made_hr, state, 1654);
            } else {
                destination = made;
            }
        }
    }
    // The aliased frame holds its own alias hold on the CoreVideo frame.
    locked.Reset();
    // The four Fail branches meet here for one summary message; the two early returns at the top
    // of the method bypass it.
    if (hr != 0) {
        CLogMessage message(LoggerOf(state), kLogError, kPerformOrigin);
        message.Text().AppendFormat(128, "CoreVideo to Metal aliasing failing with %d (%s).", hr, NoxGetResultName(hr));
    }
    return hr;
}

int32_t CoreVideoToMetalAliasFactory::GetCost(const CAbstractFrameConversion& conversion,
                                              const CAbstractFrameConverter*) const
{
    const CAbstractFrameSpec& source = conversion.GetSource().mSpec;
    const CAbstractFrameSpec& dest = conversion.GetDest().mSpec;
    // Traits are confirmed on both sides before they are compared. A cost of -1 stands for a
    // conversion this node does not take on.
    if (!source.HasTraits() || !dest.HasTraits())
        return -1;
    if (!source.GetTraits().Matches(dest.GetTraits(), CImageMatchRule{7, 7, 7}))
        return -1;
    return HaveCompatibleCoreVideoAdapters(conversion) ? GetRegisteredCost() : -1;
}

CCountedPtr<CAbstractFrameConversionNode> CoreVideoToMetalAliasFactory::MakeNode(
    const CAbstractFrameConversionNodeArgs& args) const
{
    return MakeNodeOf<CoreVideoToMetalAlias>(args);
}
