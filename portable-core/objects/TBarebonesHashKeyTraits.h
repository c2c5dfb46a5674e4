#pragma once

#include <cstdint>

// How TBarebonesHashTable treats a key type that describes itself: Key::Atomic
// is the slot's form of the key (Load and Store, starting empty),
// Key::EmptyKey() marks a free slot, equality is Key's own and the bucket
// comes from Key::GetHash().
template <class Key>
struct TBarebonesHashKeyTraits {
    using Atomic = typename Key::Atomic;

    static bool IsEmpty(const Key& key) { return key == Key::EmptyKey(); }
    static bool IsEqual(const Key& a, const Key& b) { return a == b; }
    static uint32_t GetBucketHash(const Key& key) { return key.GetHash(); }
};
