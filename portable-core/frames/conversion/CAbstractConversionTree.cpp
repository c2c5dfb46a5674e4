/*
 * Numbers each conversion tree as it is built and prints that number, with any name, for logs.
 */
#include "portable-core/frames/conversion/CAbstractConversionTree.h"

#include <atomic>

namespace {

std::atomic<int32_t> gLastTreeID{0};

} // namespace

// fetch_add returns the value before the addition, so the first tree gets 0 + 1 = 1.
CAbstractConversionTree::CAbstractConversionTree(const CAbstractFrameConversion& conversion, const char* const& name)
    : mConversion(conversion), mTreeID(gLastTreeID.fetch_add(1, std::memory_order_relaxed) + 1)
{
    if (name)
        mName.Append(name);
}

CAbstractConversionTree::~CAbstractConversionTree()
{
    mRootNode = nullptr;
}

void CAbstractConversionTree::PrintLogName(CLogText& text) const
{
    text.AppendFormat(32, "AbstractConversion %d", mTreeID);
    if (mName.GetLength() > 0) {
        text.Append(" (");
        text.Append(mName.GetText());
        text.Append(")");
    }
}
