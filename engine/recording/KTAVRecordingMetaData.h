#pragma once

#include <cstdint>
#include <string>

namespace KTAV_Recording {

// The metadata record of one recording; the pipelines keep one for each
// recording that runs on them. Copied by value.
struct KTAVRecordingMetaData {
    // Where the recording lies and how it was cut.
    struct File {
        // 0 for a main recording; 1, 2, ... for the clips made during one.
        int32_t mClipNumber = 0;
        int32_t mClipContentType = 0;
    };
    // Encoding and origin.
    struct Misc {
        // Shared by a main recording and the clips made during it; also the
        // lookup name of the recording's encoders and recorder sink.
        std::string mRecordingID;
    };

    int32_t mVersion = 5;
    File mFile;
    Misc mMisc;
};

} // namespace KTAV_Recording
