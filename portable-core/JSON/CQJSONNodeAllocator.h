#pragma once

// Small blocks for the nodes of JSON trees (the value nodes and the member
// map's nodes). A parse makes tens of thousands of them and the tree's end
// frees them all; from the C allocator each is a call into its bins, and
// freeing a large tree makes it merge every small block the tree gave back.
// Here each thread keeps a free list per block size (a multiple of 16 bytes,
// up to 256), refilled from and spilled to a shared list in batches, with
// blocks carved from 64 KiB slabs that stay for the process. A block may be
// freed on any thread. Under a sanitizer, blocks come from the C allocator,
// so that its checks still see every node.

#include <cstddef>
#include <new>

void* CQJSONAllocateNode(size_t size);
void CQJSONFreeNode(void* block, size_t size);

template <typename T>
class CQJSONNodeAllocator {
public:
    using value_type = T;

    CQJSONNodeAllocator() = default;
    template <typename U>
    CQJSONNodeAllocator(const CQJSONNodeAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t n)
    {
        if (n != 1)
            return static_cast<T*>(::operator new(n * sizeof(T)));
        return static_cast<T*>(CQJSONAllocateNode(sizeof(T)));
    }
    void deallocate(T* block, size_t n) noexcept
    {
        if (n != 1) {
            ::operator delete(block);
            return;
        }
        CQJSONFreeNode(block, sizeof(T));
    }

    template <typename U>
    bool operator==(const CQJSONNodeAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const CQJSONNodeAllocator<U>&) const noexcept
    {
        return false;
    }
};
