#pragma once

#include "engine/buffers/KTAVMemoryPoolEntry.h"
#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVLogThrottle.h"
#include "engine/core/KTAVTimestamp.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include "portable-core/threads/CNoxThreadMutex.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

// A bounded list of blocks, each in use or free, that hands a freed block to
// the next request it fits (first fit in creation order). When the list is
// full a request may still get a plain, unrecorded block. The concrete pools
// supply the raw hooks; concrete destructors call Clear, since the hooks are
// gone once the base destructor runs.
template <typename TBuffer, typename TConfig>
class KTAVMemoryPool {
public:
    using Entry = KTAVMemoryPoolEntry<TBuffer, TConfig>;

    KTAVMemoryPool(const std::string& name, int32_t maxEntryCount, uint64_t sizeLimit)
        : mName(name)
        , mLogThrottle(std::make_unique<KTAVLogThrottle>(KTAVDuration::OneMinute(), 2))
        , mMaxEntryCount(maxEntryCount)
        , mSizeLimit(sizeLimit)
        , mMutex(true)
    {
    }
    KTAVMemoryPool(const KTAVMemoryPool&) = delete;
    KTAVMemoryPool& operator=(const KTAVMemoryPool&) = delete;
    virtual ~KTAVMemoryPool() = default;

    virtual int64_t GetTotalSizeMB() = 0;

    // A block for config, or null. allowUnpooled lets a full list (or a pool
    // without entries) fall back to a block the pool does not record.
    virtual TBuffer Allocate(const std::string& ownerName, const TConfig& config, bool allowUnpooled)
    {
        if (mMaxEntryCount <= 0) {
            KTAVAssertionFailed();
            return allowUnpooled ? AllocateUnpooled(config) : TBuffer{};
        }
        {
            CNoxThreadMutexLocker locker(mMutex);
            for (Entry& entry : mEntries) {
                if (!entry.mInUse && CanReuse(entry.mConfig, config)) {
                    entry.mInUse = true;
                    entry.mOwnerName = ownerName;
                    return entry.mBuffer;
                }
            }
            for (Entry& entry : mEntries) {
                if (!entry.mInUse && CanGrow(entry.mConfig, config)) {
                    // A failed growth leaves the old block in place (the hook
                    // keeps it valid, as realloc does), so nothing leaks.
                    TBuffer grown = ReallocateRaw(entry.mBuffer, config);
                    if (!grown) {
                        KTAVAssertionFailed();
                        return TBuffer{};
                    }
                    entry.mBuffer = grown;
                    entry.mConfig = config;
                    entry.mInUse = true;
                    entry.mOwnerName = ownerName;
                    return grown;
                }
            }
            if (static_cast<int64_t>(mEntries.size()) < mMaxEntryCount) {
                TBuffer buffer = AllocateRaw(config);
                if (!buffer) {
                    KTAVAssertionFailed();
                    return TBuffer{};
                }
                Entry entry;
                entry.mBuffer = buffer;
                entry.mConfig = config;
                entry.mOwnerName = ownerName;
                entry.mCreationTime = KTAVTimestamp::Now().GetMicroseconds();
                entry.mInUse = true;
                mEntries.push_back(std::move(entry));
                return buffer;
            }
        }
        return allowUnpooled ? AllocateUnpooled(config) : TBuffer{};
    }

    // Gives a block back: a pooled one becomes free, any other is freed.
    virtual void Release(TBuffer buffer)
    {
        if (!buffer)
            return;
        {
            CNoxThreadMutexLocker locker(mMutex);
            for (Entry& entry : mEntries) {
                if (entry.mBuffer == buffer) {
                    entry.mInUse = false;
                    return;
                }
            }
        }
        FreeRaw(buffer);
    }

    // Frees every free block and empties the list. A block still in use is
    // not freed here: its holder's Release no longer finds it in the list and
    // frees it then, so every block is freed exactly once.
    virtual void Clear()
    {
        CNoxThreadMutexLocker locker(mMutex);
        for (Entry& entry : mEntries) {
            if (entry.mBuffer && !entry.mInUse)
                FreeRaw(entry.mBuffer);
        }
        mEntries.clear();
    }

    virtual void Dump() {}

    const std::string& GetName() const { return mName; }
    int32_t GetMaxEntryCount() const { return mMaxEntryCount; }
    // Stored for the caller; the pool itself does not enforce it.
    uint64_t GetSizeLimit() const { return mSizeLimit; }
    int32_t GetEntryCount()
    {
        CNoxThreadMutexLocker locker(mMutex);
        return static_cast<int32_t>(mEntries.size());
    }
    int32_t GetInUseCount()
    {
        CNoxThreadMutexLocker locker(mMutex);
        int32_t count = 0;
        for (const Entry& entry : mEntries)
            count += entry.mInUse ? 1 : 0;
        return count;
    }

protected:
    virtual TBuffer AllocateRaw(const TConfig& config) = 0;
    // Null on failure, with the old buffer left valid and untouched.
    virtual TBuffer ReallocateRaw(TBuffer buffer, const TConfig& config) = 0;
    virtual void FreeRaw(TBuffer buffer) = 0;
    // A free entry made for entryConfig serves wanted as it is.
    virtual bool CanReuse(const TConfig& entryConfig, const TConfig& wanted) = 0;
    // A free entry made for entryConfig can be regrown to serve wanted.
    virtual bool CanGrow(const TConfig& entryConfig, const TConfig& wanted) = 0;

    std::string mName;
    std::unique_ptr<KTAVLogThrottle> mLogThrottle;
    int32_t mMaxEntryCount;
    uint64_t mSizeLimit;
    std::deque<Entry> mEntries;
    CNoxThreadMutex mMutex;

private:
    TBuffer AllocateUnpooled(const TConfig& config)
    {
        TBuffer buffer = AllocateRaw(config);
        if (!buffer)
            KTAVAssertionFailed();
        return buffer;
    }
};
