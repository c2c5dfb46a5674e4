#pragma once

#include <cstdint>

#include "portable-core/base/NoxHash.h"
#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionNodeArgs.h"
#include "portable-core/frames/core/AFResult.h"
#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/text/CLogText.h"

class CAbstractFrameConversionNodeFactory;
class CAbstractFrameConversionRunState;

// One step of a conversion tree: an alias or a blit between two frame kinds.
// The source sub-tree produces the node's input; the destination sub-tree,
// run first, turns the final destination into the frame this node writes.
// A node never changes after construction, so one tree may run on several
// threads at once; its cost includes both sub-trees.
class CAbstractFrameConversionNode : public virtual CCountedObject {
public:
    // Flags of Perform: the source (bit 0) or destination (bit 1) frame came
    // from the caller's store or was made for this run.
    static constexpr unsigned kSourceAcquired = 1;
    static constexpr unsigned kDestAcquired = 2;

    // Resolves AliasOrBlit and AssignOrConstruct by what the factory's key
    // allows and fills the destination spec's open fields from the source.
    CAbstractFrameConversionNode(const CAbstractFrameConversionNodeArgs& args,
                                 const CAbstractFrameConversionNodeFactory* factory);
    ~CAbstractFrameConversionNode() override;
    CAbstractFrameConversionNode(const CAbstractFrameConversionNode&) = delete;
    CAbstractFrameConversionNode& operator=(const CAbstractFrameConversionNode&) = delete;

    virtual AFResult Perform(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                             CAbstractFramePtr& destination, unsigned flags) const = 0;
    virtual void Print(CLogText& text) const;
    // "Type(<source chain>)", with the destination chain and "<-" in front.
    virtual void PrintChain(CLogText& text, bool fromOutput) const;
    // The steps in order, each with what it changes: specs, stores, field
    // dropping, overscan, scaling, placement, colour and rotation.
    virtual void PrintChangeSummary(CLogText& text, bool fromOutput) const;
    virtual void PrintFields(CLogText& text) const;
    virtual bool IsEqual(const CAbstractFrameConversionNode& other) const;
    // Sub-trees first, " ===> " between steps; answers the number of steps.
    virtual int PrintPath(CLogText& text) const;
    // Runs this node together with its source node straight from the
    // caller's source frame into the caller's destination frame, without the
    // intermediate frame between them, where that gives the same pixels.
    // False, with nothing changed, when the ordinary run has to do it (the
    // base's answer).
    virtual bool PerformWithSourceNode(CAbstractFrameConversionRunState& state, const CAbstractFramePtr& source,
                                       const CAbstractFramePtr& destination) const;

    // The conversion's hash combined with the sub-trees' hashes.
    NoxHash128State GetHash() const;

    const CAbstractFrameConversion& GetConversion() const { return mConversion; }
    const CCountedPtr<CAbstractFrameConversionNode>& GetSourceNode() const { return mSourceNode; }
    const CCountedPtr<CAbstractFrameConversionNode>& GetDestNode() const { return mDestNode; }
    const CAbstractFrameConversionNodeFactory* GetFactory() const { return mFactory; }
    const char* GetTypeName() const;
    int32_t GetCost() const { return mCost; }

private:
    CAbstractFrameConversion mConversion;
    CCountedPtr<CAbstractFrameConversionNode> mSourceNode;
    CCountedPtr<CAbstractFrameConversionNode> mDestNode;
    const CAbstractFrameConversionNodeFactory* mFactory;
    int32_t mCost;
};

using CAbstractFrameConversionNodePtr = CCountedPtr<CAbstractFrameConversionNode>;
