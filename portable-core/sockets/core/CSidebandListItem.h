#pragma once

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSidebandEntry.h"

// A node of a sideband list. Each item owns its successor; the previous item
// is only pointed at.
class CSidebandListItem : public virtual CCountedObject {
public:
    explicit CSidebandListItem(const CSidebandEntry& entry) : mEntry(entry) {}
    // Releases the chain behind the item one item at a time, so a chain of any
    // length goes without recursion; then the tag.
    ~CSidebandListItem() override;

    CSidebandEntry mEntry;
    CCountedPtr<CSidebandListItem> mNext;
    CSidebandListItem* mPrev = nullptr;
};
