#pragma once

// The value record of one HEVC stream. Only what its holders copy is here so
// far; the HEVC analyser fills it in.
class HEVCStreamInfo {
public:
    HEVCStreamInfo() = default;
    HEVCStreamInfo(const HEVCStreamInfo&) = default;
    HEVCStreamInfo& operator=(const HEVCStreamInfo&) = default;
    ~HEVCStreamInfo() = default;
};
