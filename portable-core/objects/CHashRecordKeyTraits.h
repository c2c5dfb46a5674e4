#pragma once

#include <atomic>
#include <cstdint>

#include "portable-core/base/NoxHash.h"

// Keys of the tables that index by a 128-bit hash record: a slot is free
// while the four accumulator words are 0, two keys are equal when their
// accumulators are (bit position and mixer are kept but not compared), and
// the bucket is the exclusive or of the four words.
struct CHashRecordKeyTraits {
    // The record as six words that readers load while a writer stores them.
    struct Atomic {
        std::atomic<uint32_t> accumulator[4] = {0, 0, 0, 0};
        std::atomic<uint32_t> bitPosition{0};
        std::atomic<uint32_t> mixer{1};

        NoxHash128State Load() const
        {
            NoxHash128State key;
            for (int i = 0; i < 4; ++i)
                key.accumulator[i] = accumulator[i].load(std::memory_order_seq_cst);
            key.bitPosition = bitPosition.load(std::memory_order_relaxed);
            key.mixer = mixer.load(std::memory_order_relaxed);
            return key;
        }
        void Store(const NoxHash128State& key)
        {
            bitPosition.store(key.bitPosition, std::memory_order_relaxed);
            mixer.store(key.mixer, std::memory_order_relaxed);
            for (int i = 0; i < 4; ++i)
                accumulator[i].store(key.accumulator[i], std::memory_order_seq_cst);
        }
    };

    static bool IsEmpty(const NoxHash128State& key)
    {
        return (key.accumulator[0] | key.accumulator[1] | key.accumulator[2] | key.accumulator[3]) == 0;
    }
    static bool IsEqual(const NoxHash128State& a, const NoxHash128State& b)
    {
        return a.accumulator[0] == b.accumulator[0] && a.accumulator[1] == b.accumulator[1] &&
               a.accumulator[2] == b.accumulator[2] && a.accumulator[3] == b.accumulator[3];
    }
    static uint32_t GetBucketHash(const NoxHash128State& key)
    {
        return key.accumulator[0] ^ key.accumulator[1] ^ key.accumulator[2] ^ key.accumulator[3];
    }
};
