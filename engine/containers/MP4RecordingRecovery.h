#pragma once

#include <string>

#include "engine/core/KTAVResult.h"

namespace KTAV_MP4 {

// Finishes a recording whose writer died before the 'moov' was written,
// from the samples its sample log ("<path>.tables") lists: the 'mdat' header
// over the 'free' atom, a 'moov' of the logged samples that lie whole inside
// the file, nothing behind it. The log goes once the file is whole.
class MP4RecordingRecovery {
public:
    // OkNoDataChanged without a log; Ok when the file was finished;
    // ErrInvalidFormat when the log or the samples cannot make a
    // file (the log stays).
    static KTAVResult Recover(const std::string& path);
};

}  // namespace KTAV_MP4
