/*
 * Executes a conversion tree that is already built. RunSubtree goes depth first: the source
 * sub-tree leaves its result in a local slot that becomes the node's input, and the destination
 * sub-tree turns the destination frame into the one the node writes to. ObtainFrame then fills the
 * slots that are still empty and Perform does the step. A side with its own sub-tree has its
 * acquire flag cleared, so the node itself does not go to a store for that side.
 */
#include "portable-core/frames/conversion/CAbstractFrameConversionRunState.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/conversion/CAbstractFrameConverter.h"
#include "portable-core/imageconversion/CImageMatchRule.h"

namespace {

// The HRESULT values E_INVALIDARG and E_NOTIMPL, negative once cast, so the hr < 0 tests stop on
// them.
constexpr AFResult kInvalidArgument = static_cast<AFResult>(0x80070057);
constexpr AFResult kNotImplemented = static_cast<AFResult>(0x80004001);

} // namespace

CAbstractFrameConversionRunState::CAbstractFrameConversionRunState(const CAbstractFrameConversion* conversion,
                                                                   const CCountedPtr<CAbstractFrameConverter>& converter)
    : mConversion(conversion), mConverter(converter)
{
}

CAbstractFramePtr CAbstractFrameConversionRunState::MakeFrame(const CAbstractFrameSpec& spec) const
{
    if (!mConverter || !mConverter->GetDeviceSet())
        return nullptr;
    return mConverter->GetDeviceSet()->MakeFrame(spec);
}

AFResult CAbstractFrameConversionRunState::RunSubtree(const CAbstractFrameConversionNode& node,
                                                      CAbstractFramePtr& sourceSlot, CAbstractFramePtr& destSlot,
                                                      unsigned flags)
{
    CAbstractFramePtr slotA;
    CAbstractFramePtr slotB;
    CAbstractFramePtr* nodeSource = &sourceSlot;
    CAbstractFramePtr* nodeDest = &destSlot;
    const unsigned kSource = CAbstractFrameConversionNode::kSourceAcquired;
    const unsigned kDest = CAbstractFrameConversionNode::kDestAcquired;

    // Both frames given and only a source step in front of this one: the
    // node may do the two steps in one pass.
    if (node.GetSourceNode() && !node.GetDestNode() && flags == 0 && sourceSlot && destSlot &&
        node.PerformWithSourceNode(*this, sourceSlot, destSlot))
        return 0;
    if (node.GetSourceNode()) {
        // The sub-tree writes to slotA, an intermediate held for this call, so the request to
        // acquire the destination must not go down with it.
        const AFResult hr = RunSubtree(*node.GetSourceNode(), sourceSlot, slotA, flags & ~kDest);
        if (hr < 0)
            return hr;
        nodeSource = &slotA;
        flags &= ~kSource;
    }
    if (node.GetDestNode()) {
        const unsigned destFlags = (flags & kDest) ? kSource : 0;
        const AFResult hr = RunSubtree(*node.GetDestNode(), destSlot, slotB, destFlags);
        if (hr < 0)
            return hr;
        // slotB holds what the sub-tree made from destSlot, and writing there is how this node
        // reaches the destination. If destSlot is still empty, the caller is given the sub-tree's
        // frame itself.
        if (destSlot)
            nodeDest = &slotB;
        else
            destSlot = slotB;
        flags &= ~kDest;
    }

    const CAbstractFrameConversion& conversion = node.GetConversion();
    const CAbstractFrameConversion& run = *mConversion;
    AFResult hr = ObtainFrame(*nodeSource, conversion.GetSource().mSpec, kFrameAliasModeAlias, kFrameOpModeAssign,
                              (flags & kSource) != 0, (flags & kSource) ? run.GetSource().mStore : nullptr);
    if (hr < 0)
        return hr;
    hr = ObtainFrame(*nodeDest, conversion.GetDest().mSpec, conversion.GetSource().mAliasMode,
                     conversion.GetDest().mOperation, (flags & kDest) != 0,
                     (flags & kDest) ? run.GetDest().mStore : nullptr);
    if (hr < 0)
        return hr;
    return node.Perform(*this, *nodeSource, *nodeDest, flags);
}

AFResult CAbstractFrameConversionRunState::ObtainFrame(CAbstractFramePtr& slot, const CAbstractFrameSpec& spec,
                                                       const CAbstractFrameAliasMode& aliasMode,
                                                       const CAbstractFrameOpMode& operation, bool acquire,
                                                       const CAbstractFrameStorePtr& store)
{
    // Construct drops a frame already held, so Perform starts with an empty slot.
    if (operation == kFrameOpModeConstruct) {
        slot = nullptr;
        return 0;
    }
    // A filled slot is kept. For modes other than Assign an empty slot stays empty, and that still
    // counts as success.
    if (operation != kFrameOpModeAssign || slot)
        return 0;
    CAbstractFrameSpec wanted = spec;
    if (acquire && store) {
        // Open fields are filled from the store first, so that they do not fail the match below.
        wanted.FillUnspecified(store->GetSpec());
        if (!wanted.Matches(store->GetSpec(), true, CImageMatchRule{7, 7, 7}))
            return kInvalidArgument;
        slot = store->AcquireFrame(true);
        return slot ? 0 : kAFResultStoreFailedToAssign;
    }
    // An exact comparison: AliasOrBlit takes no temporary frame and goes on to MakeFrame, as does
    // an acquire without a store.
    if (!acquire && aliasMode == kFrameAliasModeBlit) {
        slot = mConverter->GetTempFrame(wanted);
        return slot ? 0 : kAFResultTempFrameFailed;
    }
    slot = MakeFrame(wanted);
    if (!slot)
        return kAFResultCannotDefaultConstruct;
    if (slot->GetStore())
        return kNotImplemented;
    return 0;
}
