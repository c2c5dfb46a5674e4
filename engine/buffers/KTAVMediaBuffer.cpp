/*
 * Guards one shared storage object, in RAM or on a GPU, with a pthread reader/writer lock, and
 * keeps a private copy of the format beside it. Allocation fills mStorage first; the lock calls
 * then hand out a shared pointer to it, and the caller may touch the bytes until the matching
 * unlock. That pointer keeps the storage alive but does not hold the lock. Allocation, the size
 * queries and the format methods take no lock, so they must not run while another thread replaces
 * the same field.
 */
#include "engine/buffers/KTAVMediaBuffer.h"

#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVVideoFormat.h"

KTAVMediaBuffer::KTAVMediaBuffer(const std::string& name)
    : mName(name)
{
    pthread_rwlockattr_t attributes;
    pthread_rwlockattr_init(&attributes);
    // glibc treats the plain prefer-writer kind like reader preference, so the nonrecursive kind
    // is needed. A thread that takes a second read lock while a writer waits can deadlock.
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&mStorageLock, &attributes);
    pthread_rwlockattr_destroy(&attributes);
}

KTAVMediaBuffer::~KTAVMediaBuffer()
{
    pthread_rwlock_destroy(&mStorageLock);
}

// The casts find the real kind behind the base reference, so the copy keeps the derived fields
// that a base copy would slice off.
std::shared_ptr<KTAVMediaFormat> KTAVMediaBuffer::CloneFormat(const KTAVMediaFormat& format)
{
    if (const auto* video = dynamic_cast<const KTAVVideoFormat*>(&format))
        return std::make_shared<KTAVVideoFormat>(*video);
    if (const auto* audio = dynamic_cast<const KTAVAudioFormat*>(&format))
        return std::make_shared<KTAVAudioFormat>(*audio);
    return nullptr;
}

std::shared_ptr<KTAVMediaFormat> KTAVMediaBuffer::CopyOfKind(const KTAVMediaFormat& format)
{
    if (std::shared_ptr<KTAVMediaFormat> copy = CloneFormat(format))
        return copy;
    return std::make_shared<KTAVMediaFormat>(format);
}

bool KTAVMediaBuffer::IsSameFormat(const std::shared_ptr<KTAVMediaFormat>& format) const
{
    // A plain base format never matches here, not even itself, because the base IsEqual answers
    // false.
    return mFormat && mFormat->IsEqual(format);
}

std::shared_ptr<KTAVMediaFormat> KTAVMediaBuffer::GetMediaFormat() const
{
    return mFormat;
}

KTAVResult KTAVMediaBuffer::CopyMediaFormat(std::shared_ptr<KTAVMediaFormat>* output) const
{
    if (!output || !mFormat) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    *output = CopyOfKind(*mFormat);
    return KTAVResult::Ok;
}

KTAVResult KTAVMediaBuffer::SetMediaFormat(const std::shared_ptr<KTAVMediaFormat>& format)
{
    if (!format || !mFormat) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // Swaps the pointer rather than writing into the old object: whoever got that one from
    // GetMediaFormat keeps the old values.
    mFormat = CopyOfKind(*format);
    return KTAVResult::Ok;
}

KTAVResult KTAVMediaBuffer::LockReadStorage(std::shared_ptr<KTAVBuffer>* output)
{
    if (!output) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (!mStorage)
        return KTAVResult::ErrNotInitialized;
    pthread_rwlock_rdlock(&mStorageLock);
    // Counted only once the lock is held, and uncounted before it is let go, so waiting readers
    // never show in the count.
    mReaderCount.fetch_add(1, std::memory_order_acq_rel);
    *output = mStorage;
    return KTAVResult::Ok;
}

void KTAVMediaBuffer::UnlockRead()
{
    mReaderCount.fetch_sub(1, std::memory_order_acq_rel);
    pthread_rwlock_unlock(&mStorageLock);
}

KTAVResult KTAVMediaBuffer::LockWriteStorage(std::shared_ptr<KTAVBuffer>* output)
{
    if (!output)
        return KTAVResult::ErrNullPointer;
    if (!mStorage)
        return KTAVResult::ErrNotInitialized;
    pthread_rwlock_wrlock(&mStorageLock);
    *output = mStorage;
    return KTAVResult::Ok;
}

void KTAVMediaBuffer::UnlockWrite()
{
    pthread_rwlock_unlock(&mStorageLock);
}

KTAVResult KTAVMediaBuffer::TryLockReadStorage(std::shared_ptr<KTAVBuffer>* output)
{
    if (!output)
        return KTAVResult::ErrNullPointer;
    if (!mStorage)
        return KTAVResult::ErrNotInitialized;
    // A refused lock leaves the count and the output untouched, so the caller has nothing to undo.
    if (pthread_rwlock_tryrdlock(&mStorageLock) != 0)
        return KTAVResult::ErrTimeOut;
    mReaderCount.fetch_add(1, std::memory_order_acq_rel);
    *output = mStorage;
    return KTAVResult::Ok;
}

KTAVResult KTAVMediaBuffer::TryLockWriteStorage(std::shared_ptr<KTAVBuffer>* output)
{
    if (!output)
        return KTAVResult::ErrNullPointer;
    if (!mStorage)
        return KTAVResult::ErrNotInitialized;
    if (pthread_rwlock_trywrlock(&mStorageLock) != 0)
        return KTAVResult::ErrTimeOut;
    *output = mStorage;
    return KTAVResult::Ok;
}

// Storage of the other kind sets output to null and gives ErrInvalidCast; a null storage leaves
// output as it was.
KTAVResult KTAVMediaBuffer::CastStorageToRAM(const std::shared_ptr<KTAVBuffer>& storage,
                                             std::shared_ptr<KTAVBufferRAM>* output)
{
    if (!storage || !output)
        return KTAVResult::ErrNullPointer;
    *output = std::dynamic_pointer_cast<KTAVBufferRAM>(storage);
    return *output ? KTAVResult::Ok : KTAVResult::ErrInvalidCast;
}

KTAVResult KTAVMediaBuffer::CastStorageToGPU(const std::shared_ptr<KTAVBuffer>& storage,
                                             std::shared_ptr<KTAVBufferGPU>* output)
{
    if (!storage || !output)
        return KTAVResult::ErrNullPointer;
    *output = std::dynamic_pointer_cast<KTAVBufferGPU>(storage);
    return *output ? KTAVResult::Ok : KTAVResult::ErrInvalidCast;
}

// The new storage is made while the earlier one still holds its block, then
// takes its place.
KTAVResult KTAVMediaBuffer::AllocateRAM(int64_t size, const void* source, int64_t sourceSize)
{
    auto storage = std::make_shared<KTAVBufferRAM>(mName, size);
    if (!storage->GetData()) {
        // A failed allocation also drops the earlier storage, so later locks answer
        // ErrNotInitialized instead of handing out the old bytes.
        mStorage.reset();
        return KTAVResult::ErrInsufficientMemory;
    }
    mStorage = std::move(storage);
    // The result speaks for the block only: without source bytes it is still Ok.
    if (source && sourceSize > 0)
        std::static_pointer_cast<KTAVBufferRAM>(mStorage)->CopyFrom(source, sourceSize);
    return KTAVResult::Ok;
}

KTAVResult KTAVMediaBuffer::AllocateGPU(const KTAVBufferGPUConfig& config)
{
    std::shared_ptr<KTAVBuffer> storage;
    // Only bad_alloc becomes a result; any other exception passes to the caller with the earlier
    // storage still in place.
    try {
        storage = std::make_shared<KTAVBufferGPU>(mName, config);
    } catch (const std::bad_alloc&) {
        mStorage.reset();
        return KTAVResult::ErrInsufficientMemory;
    }
    mStorage = std::move(storage);
    return KTAVResult::Ok;
}

int64_t KTAVMediaBuffer::GetDataSize() const
{
    // A null pointer casts to null, so a missing storage falls through both tests to 0.
    if (auto* ram = dynamic_cast<KTAVBufferRAM*>(mStorage.get()))
        return ram->GetSize();
    if (auto* gpu = dynamic_cast<KTAVBufferGPU*>(mStorage.get()))
        return gpu->GetByteSize();
    return 0;
}

int64_t KTAVMediaBuffer::GetCapacity() const
{
    if (auto* ram = dynamic_cast<KTAVBufferRAM*>(mStorage.get()))
        return ram->GetCapacity();
    if (auto* gpu = dynamic_cast<KTAVBufferGPU*>(mStorage.get()))
        return gpu->GetByteSize();
    return 0;
}

bool KTAVMediaBuffer::IsGPUBuffer() const
{
    return dynamic_cast<KTAVBufferGPU*>(mStorage.get()) != nullptr;
}

KTAVResult KTAVMediaBuffer::GetGPUStorageID(uint64_t* gpuID) const
{
    if (!gpuID)
        return KTAVResult::ErrNullPointer;
    if (!mStorage)
        return KTAVResult::ErrNotInitialized;
    const auto* gpu = dynamic_cast<const KTAVBufferGPU*>(mStorage.get());
    if (!gpu)
        return KTAVResult::ErrInvalidCast;
    *gpuID = gpu->mConfig.mGPUID;
    return KTAVResult::Ok;
}
