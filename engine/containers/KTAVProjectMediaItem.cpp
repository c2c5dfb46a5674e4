/*
 * Fills in a project item through one constructor for the main recording and one for audio clips.
 */
#include "engine/containers/KTAVProjectMediaItem.h"

KTAVProjectMediaItem::KTAVProjectMediaItem(const std::string& path, int32_t contentType, bool hasAudio, bool stereo,
                                           double duration, double start)
    : mPath(path), mIsMain(true), mHasVideo(true), mHasAudio(hasAudio), mContentType(contentType),
      mIsStereo(stereo), mDuration(duration), mStartOffset(start) {}

// mIsMain and mHasVideo keep their false defaults, which is what tells a clip from the main
// recording.
KTAVProjectMediaItem::KTAVProjectMediaItem(const std::string& path, int32_t contentType, bool stereo,
                                           double duration, double start)
    : mPath(path), mHasAudio(true), mContentType(contentType), mIsStereo(stereo), mDuration(duration),
      mStartOffset(start) {}
