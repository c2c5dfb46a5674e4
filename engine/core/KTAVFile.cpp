#include "engine/core/KTAVFile.h"

#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/files/PlatformFilePrimitives.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

KTAVFile::KTAVFile() = default;

KTAVFile::~KTAVFile()
{
    Close();
}

KTAVResult KTAVFile::Open(const std::string& path, bool readWrite)
{
    CNoxThreadMutexLocker locker(mMutex);
    // A stream still open is closed first: dropped, it would leak and never
    // write its buffered bytes.
    Close();
    FILE* stream = PlatformFOpen(path, readWrite ? "r+" : "r", 0);
    if (stream == nullptr && NoxFile_Exists(path))
        KTAVAssertionFailed();
    mStream.store(stream, std::memory_order_release);
    mPath = path;
    return stream != nullptr ? KTAVResult::Ok : KTAVResult::ErrCouldNotOpenFile;
}

KTAVResult KTAVFile::Create(bool replace)
{
    CNoxThreadMutexLocker locker(mMutex);
    std::string path = GetPath();
    if (replace)
        Close();
    if (mStream.load(std::memory_order_relaxed) == nullptr) {
        FILE* stream = PlatformFOpen(path, "w+", 0);
        if (stream == nullptr)
            KTAVAssertionFailed();
        mStream.store(stream, std::memory_order_release);
    }
    mPath = path;
    return IsOpen() ? KTAVResult::Ok : KTAVResult::ErrCouldNotOpenFile;
}

KTAVResult KTAVFile::Close()
{
    CNoxThreadMutexLocker locker(mMutex);
    FILE* stream = mStream.exchange(nullptr, std::memory_order_acq_rel);
    if (stream == nullptr)
        return KTAVResult::OkNoDataChanged;
    fclose(stream);
    return KTAVResult::Ok;
}

std::string KTAVFile::GetPath() const
{
    CNoxThreadMutexLocker locker(mMutex);
    return mPath;
}

KTAVResult KTAVFile::Seek(int64_t offset, int origin)
{
    CNoxThreadMutexLocker locker(mMutex);
    FILE* stream = mStream.load(std::memory_order_relaxed);
    if (stream == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrUnknown;
    }
    if (origin < 0 || origin > 2) {
        KTAVAssertionFailed();
        origin = 0;
    }
    return PlatformFSeek(stream, offset, origin) == 0 ? KTAVResult::Ok : KTAVResult::ErrUnknown;
}

KTAVResult KTAVFile::GetSize(int64_t* size)
{
    CNoxThreadMutexLocker locker(mMutex);
    if (!IsOpen()) {
        KTAVAssertionFailed();
        return KTAVResult::ErrUnknown;
    }
    if (size == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    int64_t noted = -1;
    if (!GetPosition(&noted).Succeeded())
        noted = -1;
    KTAVResult result = Seek(0, 2);
    if (result.Succeeded())
        result = GetPosition(size);
    if (noted >= 0)
        Seek(noted, 0);
    return result;
}

KTAVResult KTAVFile::GetPosition(int64_t* position)
{
    CNoxThreadMutexLocker locker(mMutex);
    FILE* stream = mStream.load(std::memory_order_relaxed);
    // Without a stream there is no position: Ok would leave the caller's
    // variable unset while saying it holds one.
    if (stream == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrUnknown;
    }
    if (position == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    int64_t now = PlatformFTell(stream);
    if (now < 0)
        return KTAVResult::ErrUnknown;
    *position = now;
    return KTAVResult::Ok;
}

KTAVResult KTAVFile::Write(const void* data, size_t length, size_t* written)
{
    CNoxThreadMutexLocker locker(mMutex);
    FILE* stream = mStream.load(std::memory_order_relaxed);
    if (stream == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrUnknown;
    }
    // No bytes to write from: refused rather than read through a null pointer.
    if (data == nullptr && length > 0) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    size_t count = length > 0 ? fwrite(data, 1, length, stream) : 0;
    if (written != nullptr)
        *written = count;
    return count == length ? KTAVResult::Ok : KTAVResult::ErrUnknown;
}

KTAVResult KTAVFile::Read(void* buffer, size_t length, size_t* read)
{
    CNoxThreadMutexLocker locker(mMutex);
    FILE* stream = mStream.load(std::memory_order_relaxed);
    if (buffer == nullptr || stream == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    size_t count = length > 0 ? fread(buffer, 1, length, stream) : 0;
    if (read != nullptr)
        *read = count;
    if (count == length)
        return KTAVResult::Ok;
    return count > 0 ? KTAVResult::OkButIncomplete : KTAVResult::ErrNoData;
}

KTAVResult KTAVFile::ReadAt(int64_t offset, void* buffer, size_t length, bool restorePosition)
{
    CNoxThreadMutexLocker locker(mMutex);
    FILE* stream = mStream.load(std::memory_order_relaxed);
    if (stream == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrUnknown;
    }
    int64_t noted = PlatformFTell(stream);
    if (noted < 0)
        KTAVAssertionFailed();
    KTAVResult result = Seek(offset, 0);
    if (result.Succeeded())
        result = Read(buffer, length, nullptr);
    if (restorePosition && noted >= 0)
        Seek(noted, 0);
    return result;
}

void KTAVFile::SetContext(const int64_t& value)
{
    CNoxThreadMutexLocker locker(mMutex);
    mContext = value;
}

int64_t KTAVFile::GetContext() const
{
    CNoxThreadMutexLocker locker(mMutex);
    return mContext;
}
