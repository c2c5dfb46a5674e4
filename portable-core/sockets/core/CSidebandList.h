#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSidebandEntry.h"
#include "portable-core/sockets/core/CSidebandListItem.h"
#include "portable-core/text/CLogText.h"

// The sideband entries of a run of frames, sorted by position (entries of
// equal position in the order they came). A list is a value: copies copy the
// entries into new items. Only Append allocates.
class CSidebandList {
public:
    CSidebandList() = default;
    explicit CSidebandList(const CSidebandEntry& entry);
    CSidebandList(const CSidebandList& other);
    // Copies of the source's entries with from <= position < to.
    CSidebandList(const CSidebandList& source, const Int64& from, const Int64& to);
    ~CSidebandList() { Clear(); }
    // Replaces the entries with copies of the other's; the cursor stays.
    CSidebandList& operator=(const CSidebandList& other);

    // Releases every item, head first, without recursion; the cursor stays.
    // An empty list (the usual case on a transfer's path) costs a test.
    void Clear()
    {
        if (mHead)
            ReleaseItems();
    }
    // Links a copy of the entry after the last item whose position is not greater.
    void Append(const CSidebandEntry& entry);
    void AppendAll(const CSidebandList& other);
    // Copies of the source's entries with from <= position < to.
    void AppendRange(const CSidebandList& source, const Int64& from, const Int64& to);

    // The empty entry when the index is out of range.
    CSidebandEntry GetItem(int index) const;
    // Replaces the entry at the index without re-sorting; false when out of range.
    bool SetItem(int index, const CSidebandEntry& entry);
    // The last entry at or before the position, or the empty entry.
    CSidebandEntry FindAtOrBefore(const Int64& position) const;
    // The first entry at or after the position, or the empty entry.
    CSidebandEntry FindAtOrAfter(const Int64& position) const;

    // Removes the head entries before the position.
    void DropBefore(const Int64& position);
    // Keeps only the entries with from <= position < to.
    void Trim(const Int64& from, const Int64& to);
    // Moves the head entries before the position into the returned list.
    CSidebandList SplitBefore(const Int64& position);

    // Every position p becomes trunc(p * factor) + offset; a negative factor
    // throws kSocketParameterError before anything changes.
    void Rescale(const Int64& offset, double factor);
    // Every position p becomes trunc(p * factor + offset).
    void Rescale(double offset, double factor);

    // Cursor operations: the cursor is the next sequential position.
    // Moves the entries before cursor + n into the destination.
    Int64 TakeNext(CSidebandList& destination, const Int64& n);
    // Copies [p, p + n) into the destination (p = cursor when sequential).
    Int64 TakeRangeAtCursor(CSidebandList& destination, const Int64& n, const Int64& position);
    // Copies [cursor, cursor + n) into the destination.
    Int64 CopyRangeAtCursor(CSidebandList& destination, const Int64& n);
    // Appends copies of the source's [p, p + n) (p = cursor when sequential).
    void AppendRangeAtCursor(const CSidebandList& source, const Int64& n, const Int64& position);

    // "[0:<entry> 1:<entry> ...]".
    void Print(CLogText& text) const;

    int GetCount() const { return mCount; }
    bool IsEmpty() const { return mCount == 0; }
    const Int64& GetCursor() const { return mCursor; }
    void SetCursor(const Int64& cursor) { mCursor = cursor; }
    CSidebandListItem* GetHead() const { return mHead.get(); }
    CSidebandListItem* GetTail() const { return mTail; }

private:
    void ReleaseItems();
    // Replaces this list's items with the other's, which is left empty; the
    // cursors stay.
    void TakeItemsOf(CSidebandList& other);
    CSidebandListItem* ItemAt(int index) const;
    // Removes the head item.
    void PopHead();
    // Removes the tail item.
    void PopTail();

    CCountedPtr<CSidebandListItem> mHead;
    CSidebandListItem* mTail = nullptr;
    int32_t mCount = 0;
    Int64 mCursor = 0;
};
