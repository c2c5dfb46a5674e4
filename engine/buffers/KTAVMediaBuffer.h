#pragma once

#include "engine/buffers/KTAVBuffer.h"
#include "engine/buffers/KTAVBufferGPU.h"
#include "engine/buffers/KTAVBufferGPUConfig.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferPtr.h"
#include "engine/buffers/KTAVMediaFormat.h"
#include "engine/buffers/KTAVMediaType.h"
#include "engine/core/KTAVDuration.h"
#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVTimestamp.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include "portable-core/threads/CNoxThreadMutex.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// Media carried between units: a format copy, timing, flags and a storage
// whose bytes are touched only under the buffer's reader/writer lock (any
// number of readers, or one writer; not recursive). Made only by the
// factories of the subclasses, inside a shared pointer.
class KTAVMediaBuffer : public std::enable_shared_from_this<KTAVMediaBuffer> {
public:
    KTAVMediaBuffer(const KTAVMediaBuffer&) = delete;
    KTAVMediaBuffer& operator=(const KTAVMediaBuffer&) = delete;
    virtual ~KTAVMediaBuffer();

    virtual KTAVMediaType GetMediaType() const = 0;
    // False without a format of its own.
    virtual bool IsSameFormat(const std::shared_ptr<KTAVMediaFormat>& format) const;
    // The buffer's own format object, not a copy.
    virtual std::shared_ptr<KTAVMediaFormat> GetMediaFormat() const;
    // A new copy of the format, of the format's own kind.
    virtual KTAVResult CopyMediaFormat(std::shared_ptr<KTAVMediaFormat>* output) const;
    // Replaces an existing format with a copy of format; ErrNullPointer for
    // a null format or a buffer that has none yet.
    virtual KTAVResult SetMediaFormat(const std::shared_ptr<KTAVMediaFormat>& format);
    virtual void UnlockRead();
    // Shared lock on the storage; ErrNotInitialized without storage.
    virtual KTAVResult LockReadStorage(std::shared_ptr<KTAVBuffer>* output);

    // Exclusive lock on the storage; ErrNotInitialized without storage.
    KTAVResult LockWriteStorage(std::shared_ptr<KTAVBuffer>* output);
    void UnlockWrite();
    // The two locks when they can be had at once; ErrTimeOut (nothing held)
    // when another holder is in the way.
    virtual KTAVResult TryLockReadStorage(std::shared_ptr<KTAVBuffer>* output);
    KTAVResult TryLockWriteStorage(std::shared_ptr<KTAVBuffer>* output);

    static KTAVResult CastStorageToRAM(const std::shared_ptr<KTAVBuffer>& storage,
                                       std::shared_ptr<KTAVBufferRAM>* output);
    static KTAVResult CastStorageToGPU(const std::shared_ptr<KTAVBuffer>& storage,
                                       std::shared_ptr<KTAVBufferGPU>* output);
    // The RAM or the GPU cast, as the output's type asks.
    template <typename T>
    static KTAVResult CastStorage(const std::shared_ptr<KTAVBuffer>& storage, std::shared_ptr<T>* output);

    // Lock and cast in one step; a failed cast leaves nothing locked.
    template <typename T>
    KTAVResult LockRead(std::shared_ptr<T>* output);
    template <typename T>
    KTAVResult LockWrite(std::shared_ptr<T>* output);
    template <typename T>
    KTAVResult TryLockRead(std::shared_ptr<T>* output);
    template <typename T>
    KTAVResult TryLockWrite(std::shared_ptr<T>* output);

    // New storage (replacing any earlier one): ErrInsufficientMemory when the
    // pool gives no block. Source bytes are copied when they fit.
    KTAVResult AllocateRAM(int64_t size, const void* source, int64_t sourceSize);
    KTAVResult AllocateGPU(const KTAVBufferGPUConfig& config);

    // Used size and capacity of RAM storage, the byte size of GPU storage, 0
    // without storage; no lock is taken.
    int64_t GetDataSize() const;
    int64_t GetCapacity() const;
    bool IsGPUBuffer() const;
    // The GPU id of GPU storage, read without the storage lock (a buffer's
    // storage and its configuration never change once it is shared), so that
    // callers can reach the GPU before they lock: Ok, ErrInvalidCast for RAM
    // storage, ErrNotInitialized without storage, ErrNullPointer without output.
    KTAVResult GetGPUStorageID(uint64_t* gpuID) const;

    std::string GetName() const { return mName; }
    bool IsRepeated() const { return mRepeated.load(std::memory_order_acquire); }
    void SetRepeated(bool repeated) { mRepeated.store(repeated, std::memory_order_release); }
    KTAVTimestamp GetTimestamp() const { return KTAVTimestamp(mTimestamp.load(std::memory_order_acquire)); }
    void SetTimestamp(KTAVTimestamp timestamp) { mTimestamp.store(timestamp.GetMicroseconds(), std::memory_order_release); }
    KTAVDuration GetDuration() const { return mDuration; }
    void SetDuration(KTAVDuration duration) { mDuration = duration; }
    bool IsKeyFrame() const { return mKeyFrame; }
    void SetKeyFrame(bool keyFrame) { mKeyFrame = keyFrame; }
    // Read locks currently held on the storage.
    int32_t GetReaderCount() const { return mReaderCount.load(std::memory_order_acquire); }

protected:
    explicit KTAVMediaBuffer(const std::string& name);

    // A new format object of the same kind as format (video or audio); null
    // for any other kind.
    static std::shared_ptr<KTAVMediaFormat> CloneFormat(const KTAVMediaFormat& format);
    // The same for every kind: a format of neither kind is copied as a base
    // format.
    static std::shared_ptr<KTAVMediaFormat> CopyOfKind(const KTAVMediaFormat& format);

    std::shared_ptr<KTAVMediaFormat> mFormat;
    std::atomic<int64_t> mTimestamp{-1};
    KTAVDuration mDuration{0};
    bool mKeyFrame = false;
    std::string mName;
    std::atomic<bool> mRepeated{false};
    std::shared_ptr<KTAVBuffer> mStorage;
    // Made and destroyed with the buffer; no operation takes them.
    CNoxThreadMutex mMutex1{true};
    CNoxThreadMutex mMutex2{true};
    std::atomic<int32_t> mReaderCount{0};
    // Prefers writers, so a steady stream of readers cannot starve a writer.
    pthread_rwlock_t mStorageLock;

private:
    // One of the storage locks, then the cast; unlock undoes the lock when
    // the cast fails.
    template <typename T>
    KTAVResult LockStorageAs(KTAVResult (KTAVMediaBuffer::*lock)(std::shared_ptr<KTAVBuffer>*),
                             void (KTAVMediaBuffer::*unlock)(), std::shared_ptr<T>* output);
};

template <typename T>
KTAVResult KTAVMediaBuffer::CastStorage(const std::shared_ptr<KTAVBuffer>& storage, std::shared_ptr<T>* output)
{
    if constexpr (std::is_same_v<T, KTAVBufferRAM>)
        return CastStorageToRAM(storage, output);
    else
        return CastStorageToGPU(storage, output);
}

template <typename T>
KTAVResult KTAVMediaBuffer::LockStorageAs(KTAVResult (KTAVMediaBuffer::*lock)(std::shared_ptr<KTAVBuffer>*),
                                          void (KTAVMediaBuffer::*unlock)(), std::shared_ptr<T>* output)
{
    std::shared_ptr<KTAVBuffer> storage;
    KTAVResult result = (this->*lock)(&storage);
    if (!result.Succeeded())
        return result;
    result = CastStorage(storage, output);
    if (!result.Succeeded())
        (this->*unlock)();
    return result;
}

template <typename T>
KTAVResult KTAVMediaBuffer::LockRead(std::shared_ptr<T>* output)
{
    return LockStorageAs(&KTAVMediaBuffer::LockReadStorage, &KTAVMediaBuffer::UnlockRead, output);
}

template <typename T>
KTAVResult KTAVMediaBuffer::LockWrite(std::shared_ptr<T>* output)
{
    return LockStorageAs(&KTAVMediaBuffer::LockWriteStorage, &KTAVMediaBuffer::UnlockWrite, output);
}

template <typename T>
KTAVResult KTAVMediaBuffer::TryLockRead(std::shared_ptr<T>* output)
{
    return LockStorageAs(&KTAVMediaBuffer::TryLockReadStorage, &KTAVMediaBuffer::UnlockRead, output);
}

template <typename T>
KTAVResult KTAVMediaBuffer::TryLockWrite(std::shared_ptr<T>* output)
{
    return LockStorageAs(&KTAVMediaBuffer::TryLockWriteStorage, &KTAVMediaBuffer::UnlockWrite, output);
}
