#pragma once

#include <cstdint>

#include "portable-core/frames/conversion/CAbstractFrameConversion.h"
#include "portable-core/frames/conversion/CAbstractFrameConversionNode.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/text/CLogText.h"

// A conversion and the tree of nodes that performs it, as the converter's
// tree cache keeps it. The root is set once, right after the search, and the
// tree is immutable from then on. Trees are numbered from 1, process-wide.
class CAbstractConversionTree : public virtual CCountedObject {
public:
    CAbstractConversionTree(const CAbstractFrameConversion& conversion, const char* const& name);
    ~CAbstractConversionTree() override;
    CAbstractConversionTree(const CAbstractConversionTree&) = delete;
    CAbstractConversionTree& operator=(const CAbstractConversionTree&) = delete;

    // "AbstractConversion <id>", then " (<name>)" when the name is not empty.
    void PrintLogName(CLogText& text) const;

    void SetRootNode(const CAbstractFrameConversionNodePtr& root) { mRootNode = root; }

    const CAbstractFrameConversion& GetConversion() const { return mConversion; }
    const CAbstractFrameConversionNodePtr& GetRootNode() const { return mRootNode; }
    const CLogText& GetName() const { return mName; }
    int32_t GetTreeID() const { return mTreeID; }

private:
    CAbstractFrameConversion mConversion;
    CAbstractFrameConversionNodePtr mRootNode;
    CLogText mName;
    int32_t mTreeID;
};

using CAbstractConversionTreePtr = CCountedPtr<CAbstractConversionTree>;
