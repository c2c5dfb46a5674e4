#include "engine/codecs/bitstream/H264StreamQueries.h"

#include <climits>

#include "engine/codecs/bitstream/H264NalScan.h"
#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/codecs/bitstream/HEVCNalUnit.h"
#include "portable-core/base/NoxSyncFrame.h"

int H264GetFrameStructure(const H264StreamInfo& info) {
    if (!(info.nalTypesSeen & (kH264SeenSPS | kH264SeenSlice)))
        return 0;
    if (info.slice.field_pic_flag == 1 && info.sps.frame_mbs_only_flag == 0)
        return 1;
    return 2;
}

bool H264IsSyncFrame(const uint8_t* data, int32_t length) {
    if (!data)
        return false;
    H264StreamInfo info;
    if (H264ParseAnnexB(data, length, info) != 0 || !IsValid(info))
        return false;
    if ((info.nalTypesSeen & kH264SeenAUD) && info.primary_pic_type == 0)
        return true;
    return H264ContainsISlice(data, length);
}

bool H264IsIntraAccessUnit(const H264StreamInfo& info, const uint8_t* data, int32_t length) {
    if ((info.nalTypesSeen & kH264SeenAUD) && info.primary_pic_type == 0)
        return true;
    return H264ContainsISlice(data, length);
}

namespace {

bool H264SyncFrameTest(const uint8_t* data, size_t length) {
    // Longer buffers than the parsers take are looked at up to their limit.
    return H264IsSyncFrame(data, length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length));
}

bool HEVCSyncFrameTest(const uint8_t* data, size_t length) {
    return HEVCContainsIrap(data, length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length));
}

}  // namespace

void InstallBitstreamSyncFrameTests() {
    NoxSetSyncFrameTest(kNoxCodecTypeH264, &H264SyncFrameTest);
    NoxSetSyncFrameTest(kNoxCodecTypeHEVC, &HEVCSyncFrameTest);
}
