#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/KTAVResult.h"

// The journal of one in-place rewrite: "<path>.pending" holds the new bytes
// of every changed run with its position, and a CRC-32. It is written to a temporary name, synced and
// renamed, so it exists only complete; the rewrite removes it once its own
// bytes are on disk. Recover finishes a rewrite that was cut off.
class MP4PendingWrite {
public:
    static std::string GetPendingPath(const std::string& path);
    static bool Exists(const std::string& path);
    struct Run {
        uint64_t position;
        const uint8_t* bytes;
        uint64_t size;
    };
    // Stores the pending file for a rewrite of `path`.
    static KTAVResult Store(const std::string& path, const std::vector<Run>& runs);
    // Removes the pending file once the rewrite is on disk.
    static KTAVResult Finish(const std::string& path);
    // Ok: a complete pending file was applied and removed; OkNoDataChanged:
    // none, or a damaged one that was dropped; ErrUnknown: it could not be
    // applied and stays.
    static KTAVResult Recover(const std::string& path);
    // Forces the file's data to disk.
    static bool SyncFile(const std::string& path);
};
