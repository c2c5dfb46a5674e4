#pragma once

#include <cstdint>
#include <memory>

#include "engine/codecs/bitstream/H264StreamInfo.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"

// One track's bitstream description: a codec kind with owned copies of an
// H.264 and an HEVC record, both absent until set.
class VideoBitstreamInfo {
public:
    VideoBitstreamInfo() = default;
    VideoBitstreamInfo(const VideoBitstreamInfo& other);
    VideoBitstreamInfo& operator=(const VideoBitstreamInfo& other);
    ~VideoBitstreamInfo();

    // Stores the kind when it differs; returns 0.
    int SetCodecKind(int32_t kind);
    void ClearCodecKind() { mCodecKind = 0; }
    int32_t GetCodecKind() const { return mCodecKind; }

    std::unique_ptr<H264StreamInfo> mH264;
    std::unique_ptr<HEVCStreamInfo> mHEVC;

private:
    int32_t mCodecKind = 0;
};
