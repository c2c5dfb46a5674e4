/*
 * Builds a doubly linked list of counted pointers by hand and checks that ClearCountedPtrList
 * releases the values and resets head, tail and count. One value is also held outside the list, so
 * it must survive with a single reference.
 */
#include "portable-core/objects/TCountedPtrList.h"

#include <gtest/gtest.h>

#include "portable-core/objects/CCountedObject.h"

namespace {

class CItem : public virtual CCountedObject {
public:
    static inline int sLive = 0;
    CItem() { ++sLive; }
    ~CItem() override { --sLive; }
};

TEST(ClearCountedPtrList, ReleasesEveryValueAndEmptiesTheList)
{
    TCountedPtrList<CItem> list;
    CCountedPtr<CItem> kept(new CItem);
    TCountedPtrListNode<CItem>* previous = nullptr;
    for (int i = 0; i < 3; ++i) {
        auto* node = new TCountedPtrListNode<CItem>;
        // The middle node shares the object in kept; the other two nodes are the only owners of
        // theirs.
        node->value = i == 1 ? kept : CCountedPtr<CItem>(new CItem);
        node->previous = previous;
        // The first node has no predecessor and becomes the head; later ones are linked from the
        // node before.
        if (previous)
            previous->next = node;
        else
            list.head = node;
        list.tail = node;
        previous = node;
        ++list.count;
    }
    EXPECT_EQ(CItem::sLive, 3);
    ClearCountedPtrList(list);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(CItem::sLive, 1);  // only the one held elsewhere
    EXPECT_EQ(kept->GetRefCount(), 1);

    ClearCountedPtrList(list);  // an empty list stays empty
    EXPECT_EQ(list.count, 0);
}

}  // namespace
