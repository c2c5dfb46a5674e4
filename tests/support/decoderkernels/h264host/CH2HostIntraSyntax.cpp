/*
 * Builds the syntax structures of intra test streams: sequence parameters, slice headers and
 * macroblocks filled from the caller's generator. The same generator state and arguments give the
 * same macroblock, so adding, removing or reordering draws changes every later one.
 */
#include "tests/support/decoderkernels/h264host/CH2HostIntraSyntax.h"

H2HostMacroblock CH2HostIntraSyntax::RandomMacroblock(std::mt19937& random, bool transform8x8, uint32_t kinds)
{
    H2HostMacroblock mb;
    auto level = [&]() { return int16_t(int(random() % 17) - 8); };
    // Makes 0 to 3 writes; positions may repeat and a level may be 0, so fewer may remain. first =
    // 1 leaves position 0 alone where the DC level is kept apart.
    auto sprinkle = [&](int16_t* values, int count, int first) {
        for (int n = int(random() % 4); n > 0; --n)
            values[first + int(random() % uint32_t(count - first))] = level();
    };
    mb.mbQpDelta = int32_t(random() % 9) - 4;
    // kinds must not be 0; 1 gives I_PCM only.
    switch (random() % kinds) {
    case 0:
        mb.mbType = 25;
        for (uint8_t& s : mb.pcm)
            s = uint8_t(random());
        return mb;
    case 1: {
        const uint32_t chroma = random() % 3, luma = random() % 2;
        // Chroma 2 with luma 1 gives 3 + 8 + 12 = 23, so the type itself tells whether luma AC
        // levels are coded.
        mb.mbType = 3 + 4 * chroma + 12 * luma;  // Intra16x16PredMode 2 (DC)
        sprinkle(mb.lumaDc, 16, 0);
        if (luma)
            for (auto& block : mb.luma)
                sprinkle(block, 16, 1);
        mb.codedBlockPattern = chroma << 4;
        break;
    }
    default:
        mb.mbType = 0;
        mb.transformSize8x8 = transform8x8 && (random() % 2) != 0;
        // 0 to 47 covers chroma 0 to 2 above four luma bits: 37 is chroma 2, luma 5. Levels are
        // drawn regardless of this pattern.
        mb.codedBlockPattern = random() % 48;
        for (auto& block : mb.luma)
            sprinkle(block, 16, 0);
        for (auto& block : mb.luma8x8)
            sprinkle(block, 64, 0);
        break;
    }
    for (int k = 0; k < 2; ++k) {
        sprinkle(mb.chromaDc[k], 4, 0);
        for (auto& block : mb.chromaAc[k])
            sprinkle(block, 16, 1);
    }
    return mb;
}


H2HostSps CH2HostIntraSyntax::Sps(int widthInMbs, int heightInMapUnits, bool frames)
{
    H2HostSps sps;
    sps.profile_idc = 100;
    sps.level_idc = 40;
    sps.pic_order_cnt_type = 2;
    sps.log2_max_pic_order_cnt_lsb_minus4 = 4;
    sps.max_num_ref_frames = 1;
    // Both sizes must be at least 1, as 0 would wrap round.
    sps.pic_width_in_mbs_minus1 = uint32_t(widthInMbs - 1);
    sps.pic_height_in_map_units_minus1 = uint32_t(heightInMapUnits - 1);
    sps.frame_mbs_only_flag = frames;
    // The standard demands this flag whenever frames is false.
    sps.direct_8x8_inference_flag = true;
    return sps;
}

H2HostSliceHeader CH2HostIntraSyntax::IntraHeader(uint32_t frameNum, uint32_t firstMb, bool idr)
{
    H2HostSliceHeader h;
    h.nal_ref_idc = 1;
    h.nal_unit_type = idr ? 5 : 1;
    h.slice_type = 7;
    // An IDR picture needs frameNum 0, which is left to the caller.
    h.frame_num = frameNum;
    h.first_mb_in_slice = firstMb;
    h.slice_qp_delta = 2;
    h.disable_deblocking_filter_idc = 1;
    return h;
}
