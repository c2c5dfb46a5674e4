#pragma once

#include "engine/core/KTAVResult.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A file the engine reads and writes through results: the MP4 reader and the
// recorder sink work against this interface.
class KTAVFileInterface {
public:
    virtual KTAVResult Open(const std::string& path, bool readWrite) = 0;
    virtual KTAVResult Create(bool replace) = 0;
    virtual KTAVResult Close() = 0;
    virtual std::string GetPath() const = 0;
    // origin 0, 1, 2: from the start, the current position, the end.
    virtual KTAVResult Seek(int64_t offset, int origin) = 0;
    virtual KTAVResult GetSize(int64_t* size) = 0;
    virtual KTAVResult GetPosition(int64_t* position) = 0;
    virtual KTAVResult Write(const void* data, size_t length, size_t* written) = 0;
    virtual KTAVResult Read(void* buffer, size_t length, size_t* read) = 0;
    virtual KTAVResult ReadAt(int64_t offset, void* buffer, size_t length, bool restorePosition) = 0;
    virtual void SetContext(const int64_t& value) = 0;
    virtual int64_t GetContext() const = 0;
    virtual ~KTAVFileInterface() = default;
};

using KTAVFileInterfacePtr = std::shared_ptr<KTAVFileInterface>;
