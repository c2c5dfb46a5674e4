/*
 * Copies and releases a track's codec description; a copy gets records of its own and never shares
 * them with its source.
 */
#include "engine/codecs/bitstream/VideoBitstreamInfo.h"

VideoBitstreamInfo::VideoBitstreamInfo(const VideoBitstreamInfo& other) { *this = other; }

VideoBitstreamInfo& VideoBitstreamInfo::operator=(const VideoBitstreamInfo& other) {
    if (this == &other)
        return *this;
    mCodecKind = other.mCodecKind;
    // The new record is built before the old one is released; an absent source record clears this
    // one.
    mH264 = other.mH264 ? std::make_unique<H264StreamInfo>(*other.mH264) : nullptr;
    mHEVC = other.mHEVC ? std::make_unique<HEVCStreamInfo>(*other.mHEVC) : nullptr;
    return *this;
}

VideoBitstreamInfo::~VideoBitstreamInfo() {
    mCodecKind = 0;
    mH264.reset();
    mHEVC.reset();
}

int VideoBitstreamInfo::SetCodecKind(int32_t kind) {
    if (kind != mCodecKind)
        mCodecKind = kind;
    return 0;
}
