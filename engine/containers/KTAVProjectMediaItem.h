#pragma once

#include <cstdint>
#include <string>

// One file of a recording as the project-file writer sees it: the main video
// recording or an audio clip made beside it.
class KTAVProjectMediaItem {
public:
    // The empty item: no path, every flag false, numbers 0.
    KTAVProjectMediaItem() = default;
    // The main video recording.
    KTAVProjectMediaItem(const std::string& path, int32_t contentType, bool hasAudio, bool stereo, double duration,
                         double start);
    // An audio clip.
    KTAVProjectMediaItem(const std::string& path, int32_t contentType, bool stereo, double duration, double start);

    std::string mPath;
    bool mIsMain = false;
    bool mHasVideo = false;
    bool mHasAudio = false;
    int32_t mContentType = 0;  // the clip content type; 1 for the main recording
    bool mIsStereo = false;
    double mDuration = 0;  // seconds
    double mStartOffset = 0;  // seconds from the start of the main recording
};
