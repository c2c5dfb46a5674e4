#pragma once

#include "engine/core/KTAVFileInterface.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <cstdio>

// The engine's file over a C stream. Every operation holds one recursive
// mutex, so a reading thread and a controlling thread can share the file.
// Owners that write recordings replace Create, GetPath and Write.
class KTAVFile : public KTAVFileInterface {
public:
    KTAVFile();
    ~KTAVFile() override;

    KTAVFile(const KTAVFile&) = delete;
    KTAVFile& operator=(const KTAVFile&) = delete;

    // Closes a stream that is still open, then opens "r+" or "r". The path is
    // stored whether or not the file opened.
    KTAVResult Open(const std::string& path, bool readWrite) override;
    // Opens GetPath() with "w+" unless a stream is open and replace is false.
    KTAVResult Create(bool replace) override;
    // Ok when a stream was closed, OkNoDataChanged when none was open.
    KTAVResult Close() override;
    std::string GetPath() const override;
    // An origin other than 0, 1, 2 counts as 0.
    KTAVResult Seek(int64_t offset, int origin) override;
    // Leaves the position where it was.
    KTAVResult GetSize(int64_t* size) override;
    KTAVResult GetPosition(int64_t* position) override;
    KTAVResult Write(const void* data, size_t length, size_t* written) override;
    // Ok when all bytes were read, OkButIncomplete for fewer, ErrNoData for none.
    KTAVResult Read(void* buffer, size_t length, size_t* read) override;
    KTAVResult ReadAt(int64_t offset, void* buffer, size_t length, bool restorePosition) override;
    void SetContext(const int64_t& value) override;
    int64_t GetContext() const override;

    // Read without the mutex.
    bool IsOpen() const { return mStream.load(std::memory_order_acquire) != nullptr; }

protected:
    mutable CNoxThreadMutex mMutex{true};
    std::atomic<FILE*> mStream{nullptr};
    std::string mPath;
    int64_t mContext = -1;
};
