#include "engine/codecs/bitstream/H264StreamInfo.h"

bool IsValid(const H264StreamInfo& info) {
    return (info.nalTypesSeen & (kH264SeenSPS | kH264SeenPPS)) == (kH264SeenSPS | kH264SeenPPS);
}
