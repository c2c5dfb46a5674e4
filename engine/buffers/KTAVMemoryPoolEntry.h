#pragma once

#include <cstdint>
#include <string>

// One pooled block of a memory pool.
template <typename TBuffer, typename TConfig>
struct KTAVMemoryPoolEntry {
    TBuffer mBuffer{};
    // RAM: the block's size; GPU: the configuration that made or last regrew it.
    TConfig mConfig{};
    // The owner of the latest hand-out; a release leaves it.
    std::string mOwnerName;
    // Engine time when the entry was added; -1 before.
    int64_t mCreationTime = -1;
    bool mInUse = false;
    // The pool's reuse class of mConfig, whose free set holds the entry while
    // it is free.
    int32_t mReuseClass = 0;
};
