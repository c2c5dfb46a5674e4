#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"
#include "portable-core/frames/core/AFResult.h"
#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/objects/CCountedPtr.h"

class CAbstractFrameConverter;

// What every node of one run sees: the top-level conversion (with the
// caller's stores) and the converter running it. The run keeps its frames in
// slots the caller owns, so one tree may run on several threads at once.
class CAbstractFrameConversionRunState {
public:
    CAbstractFrameConversionRunState(const CAbstractFrameConversion* conversion,
                                     const CCountedPtr<CAbstractFrameConverter>& converter);

    // A frame of the converter's device set; null when no device serves it.
    CAbstractFramePtr MakeFrame(const CAbstractFrameSpec& spec) const;

    // Runs the node's sub-trees, obtains its two frames and performs it;
    // flags bit 0 / bit 1 ask to acquire the source / destination frame.
    // Stops at the first negative result; frames already in the caller's
    // slots stay there.
    AFResult RunSubtree(const CAbstractFrameConversionNode& node, CAbstractFramePtr& sourceSlot,
                        CAbstractFramePtr& destSlot, unsigned flags);
    // Fills one side's slot as the operation and aliasing mode ask: from the
    // caller's store when acquiring, a temporary frame for a blit, else a new
    // frame.
    AFResult ObtainFrame(CAbstractFramePtr& slot, const CAbstractFrameSpec& spec,
                         const CAbstractFrameAliasMode& aliasMode, const CAbstractFrameOpMode& operation,
                         bool acquire, const CAbstractFrameStorePtr& store);

    const CAbstractFrameConversion& GetConversion() const { return *mConversion; }
    const CCountedPtr<CAbstractFrameConverter>& GetConverter() const { return mConverter; }

private:
    const CAbstractFrameConversion* mConversion;
    CCountedPtr<CAbstractFrameConverter> mConverter;
};
