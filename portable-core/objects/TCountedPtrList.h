#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"

// A doubly linked list of counted pointers, guarded by its spin-lock word.
// The socket code keeps its lists in this form.
template <class T>
struct TCountedPtrListNode {
    CCountedPtr<T> value;
    TCountedPtrListNode* previous = nullptr;
    TCountedPtrListNode* next = nullptr;
};

template <class T>
struct TCountedPtrList {
    TCountedPtrListNode<T>* tail = nullptr;
    TCountedPtrListNode<T>* head = nullptr;
    int lock = 0;
    int32_t count = 0;
};

// Unlinks every node from the head on, releases its value and frees the node
// (nodes come from new). The caller holds the list's lock. Head and count
// follow each step, so a release that looks at the list sees only live nodes.
template <class T>
void ClearCountedPtrList(TCountedPtrList<T>& list)
{
    while (TCountedPtrListNode<T>* node = list.head) {
        TCountedPtrListNode<T>* next = node->next;
        if (next)
            next->previous = nullptr;
        else
            list.tail = nullptr;
        list.head = next;
        if (list.count > 0)
            --list.count;
        node->value.reset();
        delete node;
    }
    list.head = nullptr;
    list.count = 0;
}
