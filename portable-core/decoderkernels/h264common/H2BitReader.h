#pragma once

#include <cstdint>

// The slice data as a kernel reads it: the RBSP of the slice's NAL unit
// (emulation-prevention bytes removed), the next unread bit counted from the
// most significant bit of mData[0], and the end of the RBSP: 8 x the bytes up
// to and including the one that holds rbsp_stop_one_bit. The caller keeps at
// least eight readable bytes after that byte.
struct H2BitReader {
    const uint8_t* mData;
    int32_t mBitPos;
    int32_t mBitLimit;
};
