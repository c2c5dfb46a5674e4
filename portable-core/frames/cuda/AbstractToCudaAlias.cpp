/*
 * Turns a source frame into a CUDA frame by building a CHostMappedCudaFrame around it. Perform
 * first checks the arguments and the conversion, then asks the converter's device set for a CUDA
 * device and constructs the frame on it. The first argument errors return a plain code, while
 * later failures go through Report, which logs them with a line number.
 */
#include "portable-core/frames/cuda/AbstractToCudaAlias.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/frames/core/CAbstractFrameDeviceSet.h"
#include "portable-core/frames/cuda/CHostMappedCudaFrame.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"

namespace {

// Works without a converter too: the logger is then an empty pointer. Returns what
// LogConversionError gives back, so callers can log and return in one statement.
AFResult Report(AFResult hr, const CAbstractFrameConversionRunState& state, int line)
{
    const CRelayLoggerPtr logger = state.GetConverter() ? state.GetConverter()->GetLogger() : CRelayLoggerPtr();
    return CAbstractFrameConverter::LogConversionError(hr, logger, "Perform", "Line", line);
}

}  // namespace

AbstractToCudaAlias::AbstractToCudaAlias(const CAbstractFrameConversionNodeArgs& args,
                                         const CAbstractFrameConversionNodeFactory* factory)
    : CAbstractFrameConversionNode(args, factory)
{
}

AFResult AbstractToCudaAlias::Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                      CAbstractFramePtr& destination, unsigned) const
{
    if (!source)
        return kNoxResultInvalidPointer;
    const CAbstractFrameConversion& conversion = GetConversion();
    const CAbstractFrameOpMode operation = conversion.GetDest().mOperation;
    // A given destination goes only with Assign, and an empty one only with Construct. Any other
    // pairing is refused before a device is looked up.
    if (destination) {
        if (operation != kFrameOpModeAssign)
            return kAFResultIncongruentParameters;
        if (!CrossModuleDynCast<CCudaFrame>::_GetExeDynCast()(destination.get()))
            return kNoxResultInvalidPointer;
    } else if (operation != kFrameOpModeConstruct) {
        return kAFResultIncongruentParameters;
    }
    // Aliasing converts no pixels, so both sides must already have matching traits.
    if (!conversion.GetSource().mSpec.GetTraits().Matches(conversion.GetDest().mSpec.GetTraits(),
                                                          CImageMatchRule{7, 7, 7}))
        return Report(kNoxResultInvalidPointer, state, 2826);
    if (conversion.GetDest().mStore)
        return Report(kNoxResultNotImplemented, state, 2828);
    CCudaFrameDevicePtr device;
    if (state.GetConverter() && state.GetConverter()->GetDeviceSet()) {
        CAbstractFrameDevicePtr found =
            state.GetConverter()->GetDeviceSet()->GetDeviceForSpec(conversion.GetDest().mSpec, true, true);
        device = CCudaFrameDevicePtr(CrossModuleDynCast<CCudaFrameDevice>::_GetExeDynCast()(found.get()));
    }
    // Reached with no converter, no device set, or a found device that is not a CUDA one.
    if (!device)
        return Report(kNoxResultInvalidArgument, state, 2830);
    CCountedPtr<CHostMappedCudaFrame> made;
    const CAbstractFramePtr& frame = source;
    const CAbstractFrameMapMode mode = kFrameMapModeReadWrite;
    const NoxRelativeTimeout timeout = conversion.mAliasingTimeout;
    if (const AFResult hr = SafeNewLocal(made, device, frame, mode, timeout); hr != 0)
        return Report(hr, state, 2834);
    // Written only after construction succeeded, so a failed Construct leaves the destination
    // empty.
    if (!destination)
        destination = made;
    return 0;
}
