#include "portable-core/sockets/core/CSidebandList.h"

#include <utility>

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"

CSidebandList::CSidebandList(const CSidebandEntry& entry)
{
    Append(entry);
}

CSidebandList::CSidebandList(const CSidebandList& other)
{
    AppendAll(other);
}

CSidebandList::CSidebandList(const CSidebandList& source, const Int64& from, const Int64& to)
{
    AppendRange(source, from, to);
}

CSidebandList& CSidebandList::operator=(const CSidebandList& other)
{
    if (&other == this)
        return *this;
    // Copy first, so a failed allocation leaves this list as it was.
    CSidebandList copy(other);
    TakeItemsOf(copy);
    return *this;
}

void CSidebandList::TakeItemsOf(CSidebandList& other)
{
    Clear();
    mHead = std::move(other.mHead);
    mTail = other.mTail;
    mCount = other.mCount;
    other.mTail = nullptr;
    other.mCount = 0;
}

void CSidebandList::ReleaseItems()
{
    while (mHead)
        PopHead();
    mTail = nullptr;
    mCount = 0;
}

void CSidebandList::PopHead()
{
    CCountedPtr<CSidebandListItem> old = std::move(mHead);
    mHead = std::move(old->mNext);
    if (mHead)
        mHead->mPrev = nullptr;
    else
        mTail = nullptr;
    --mCount;
}

void CSidebandList::PopTail()
{
    CSidebandListItem* last = mTail;
    if (!last)
        return;
    CSidebandListItem* before = last->mPrev;
    mTail = before;
    --mCount;
    if (before)
        before->mNext = nullptr;
    else
        mHead = nullptr;
}

void CSidebandList::Append(const CSidebandEntry& entry)
{
    CCountedPtr<CSidebandListItem> item(new CSidebandListItem(entry));
    ++mCount;
    if (!mHead) {
        mTail = item.get();
        mHead = std::move(item);
        return;
    }
    if (entry.mPosition < mHead->mEntry.mPosition) {
        item->mNext = std::move(mHead);
        item->mNext->mPrev = item.get();
        mHead = std::move(item);
        return;
    }
    // Entries mostly arrive in stream order: search from the tail.
    CSidebandListItem* after = mTail;
    while (after->mEntry.mPosition > entry.mPosition)
        after = after->mPrev;
    item->mPrev = after;
    if (after->mNext) {
        after->mNext->mPrev = item.get();
        item->mNext = std::move(after->mNext);
    } else {
        mTail = item.get();
    }
    after->mNext = std::move(item);
}

void CSidebandList::AppendAll(const CSidebandList& other)
{
    if (&other == this) {
        const CSidebandList copy(other);
        AppendAll(copy);
        return;
    }
    for (CSidebandListItem* item = other.mHead.get(); item; item = item->mNext.get())
        Append(item->mEntry);
}

void CSidebandList::AppendRange(const CSidebandList& source, const Int64& from, const Int64& to)
{
    if (&source == this) {
        const CSidebandList copy(source);
        AppendRange(copy, from, to);
        return;
    }
    for (CSidebandListItem* item = source.mHead.get(); item; item = item->mNext.get()) {
        const Int64 position = item->mEntry.mPosition;
        if (position >= to)
            break;
        if (position >= from)
            Append(item->mEntry);
    }
}

CSidebandListItem* CSidebandList::ItemAt(int index) const
{
    if (index < 0 || index >= mCount)
        return nullptr;
    CSidebandListItem* item = mHead.get();
    for (int i = 0; i < index; ++i)
        item = item->mNext.get();
    return item;
}

CSidebandEntry CSidebandList::GetItem(int index) const
{
    if (CSidebandListItem* item = ItemAt(index))
        return item->mEntry;
    return {};
}

bool CSidebandList::SetItem(int index, const CSidebandEntry& entry)
{
    CSidebandListItem* item = ItemAt(index);
    if (!item)
        return false;
    item->mEntry = entry;
    return true;
}

CSidebandEntry CSidebandList::FindAtOrBefore(const Int64& position) const
{
    for (CSidebandListItem* item = mTail; item; item = item->mPrev)
        if (item->mEntry.mPosition <= position)
            return item->mEntry;
    return {};
}

CSidebandEntry CSidebandList::FindAtOrAfter(const Int64& position) const
{
    for (CSidebandListItem* item = mHead.get(); item; item = item->mNext.get())
        if (item->mEntry.mPosition >= position)
            return item->mEntry;
    return {};
}

void CSidebandList::DropBefore(const Int64& position)
{
    while (mHead && mHead->mEntry.mPosition < position)
        PopHead();
}

void CSidebandList::Trim(const Int64& from, const Int64& to)
{
    DropBefore(from);
    while (mTail && mTail->mEntry.mPosition >= to)
        PopTail();
}

CSidebandList CSidebandList::SplitBefore(const Int64& position)
{
    CSidebandList front;
    CSidebandListItem* last = nullptr;
    int moved = 0;
    for (CSidebandListItem* item = mHead.get(); item && item->mEntry.mPosition < position;
         item = item->mNext.get()) {
        last = item;
        ++moved;
    }
    if (!last)
        return front;
    front.mHead = std::move(mHead);
    front.mTail = last;
    front.mCount = moved;
    mHead = std::move(last->mNext);
    mCount -= moved;
    if (mHead)
        mHead->mPrev = nullptr;
    else
        mTail = nullptr;
    return front;
}

void CSidebandList::Rescale(const Int64& offset, double factor)
{
    if (factor < 0)
        NoxThrowResult(kSocketParameterError);
    for (CSidebandListItem* item = mHead.get(); item; item = item->mNext.get()) {
        Int64& p = item->mEntry.mPosition;
        p = static_cast<Int64>(static_cast<double>(p) * factor) + offset;
    }
}

void CSidebandList::Rescale(double offset, double factor)
{
    if (factor < 0)
        NoxThrowResult(kSocketParameterError);
    for (CSidebandListItem* item = mHead.get(); item; item = item->mNext.get()) {
        Int64& p = item->mEntry.mPosition;
        p = static_cast<Int64>(static_cast<double>(p) * factor + offset);
    }
}

Int64 CSidebandList::TakeNext(CSidebandList& destination, const Int64& n)
{
    mCursor += n;
    CSidebandList taken = SplitBefore(mCursor);
    destination.TakeItemsOf(taken);
    return n;
}

Int64 CSidebandList::TakeRangeAtCursor(CSidebandList& destination, const Int64& n, const Int64& position)
{
    const Int64 p = position == kSequential ? mCursor : position;
    CSidebandList range(*this, p, p + n);
    destination.TakeItemsOf(range);
    mCursor = p + n;
    return n;
}

Int64 CSidebandList::CopyRangeAtCursor(CSidebandList& destination, const Int64& n)
{
    CSidebandList range(*this, mCursor, mCursor + n);
    destination.TakeItemsOf(range);
    mCursor += n;
    return n;
}

void CSidebandList::AppendRangeAtCursor(const CSidebandList& source, const Int64& n, const Int64& position)
{
    const Int64 p = position == kSequential ? mCursor : position;
    AppendRange(source, p, p + n);
    mCursor = p + n;
}

void CSidebandList::Print(CLogText& text) const
{
    text.Append("[");
    int index = 0;
    for (CSidebandListItem* item = mHead.get(); item; item = item->mNext.get(), ++index) {
        if (index > 0)
            text.Append(" ");
        text.AppendFormat(16, "%d:", index);
        item->mEntry.Print(text);
    }
    text.Append("]");
}
