#pragma once

#include <cerrno>
#include <cstdint>

#include "engine/core/KTAVFile.h"

// A file on a disk with room for `limit` bytes: a write that would grow the
// file past them stores what fits and fails with ENOSPC; writes inside the
// file always succeed. A limit below 0 refuses nothing.
class CTestFullDiskFile final : public KTAVFile {
public:
    explicit CTestFullDiskFile(int64_t limit) : mLimit(limit) {}

    KTAVResult Write(const void* data, size_t length, size_t* written) override {
        int64_t position = 0;
        GetPosition(&position);
        if (mLimit < 0 || position + static_cast<int64_t>(length) <= mLimit) {
            if (mRefused) ++mWritesAfterRefusal;
            return KTAVFile::Write(data, length, written);
        }
        const size_t fits = position < mLimit ? static_cast<size_t>(mLimit - position) : 0;
        size_t stored = 0;
        if (fits > 0) KTAVFile::Write(data, fits, &stored);
        if (written) *written = stored;
        mRefused = true;
        errno = ENOSPC;
        return KTAVResult::ErrUnknown;
    }

    bool mRefused = false;
    // Writes that reached the file after the first refusal.
    int mWritesAfterRefusal = 0;

private:
    int64_t mLimit;
};
