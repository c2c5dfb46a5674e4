#pragma once

#include <cstdint>

#include "engine/core/KTAVFileInterface.h"

// Saves a file's position and seeks back to it when it goes.
class FilePositionGuard {
public:
    explicit FilePositionGuard(KTAVFileInterface* file);
    ~FilePositionGuard();
    FilePositionGuard(const FilePositionGuard&) = delete;
    FilePositionGuard& operator=(const FilePositionGuard&) = delete;

private:
    KTAVFileInterface* mFile;
    int64_t mPosition = 0;
    bool mValid = false;
};
