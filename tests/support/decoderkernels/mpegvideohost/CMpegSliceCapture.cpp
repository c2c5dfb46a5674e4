/*
 * Records the slices a host would have decoded: the first call copies the picture's tables out of
 * the setup, and each call appends a self-contained copy of the slice with its parameters.
 */
#include "tests/support/decoderkernels/mpegvideohost/CMpegSliceCapture.h"

#include <cstring>

CMpegSliceCapture::CMpegSliceCapture(Captured& out, bool qvMpeg1Tables, uint32_t result, size_t padding)
    : mOut(out), mQvMpeg1Tables(qvMpeg1Tables), mResult(result), mPadding(padding)
{
}

uint32_t CMpegSliceCapture::DecodeSlice(const MpegPictureSetup& s, const MpegSliceCall& call)
{
    if (mOut.slices.empty()) {
        mOut.setup = s;
        const uint16_t* modes = mQvMpeg1Tables ? s.qvMpeg1MacroblockModes : s.macroblockModes;
        // The setup copied above still points at the host's tables, which change with the next
        // picture, so their contents are copied too.
        mOut.modes.assign(modes, modes + 512);
        for (int l = 0; l < 2; ++l)
            std::memcpy(mOut.lists[size_t(l)].data(), mQvMpeg1Tables ? s.qvMpeg1BlockLists[l] : s.blockLists[l],
                        sizeof mOut.lists[0]);
        std::memcpy(mOut.weights.data(), s.weightingMatrices, 256);
    }
    const bool first = call.sliceVerticalPosition <= mLastRow || mOut.slices.empty();
    mLastRow = call.sliceVerticalPosition;
    mOut.slices.push_back(
        {CopyOfSlice(call.data, mPadding), call.bitOffset, call.sliceVerticalPosition, call.quantiserScale, first});
    return mResult;
}

std::vector<uint8_t> CMpegSliceCapture::CopyOfSlice(const uint8_t* data, size_t padding)
{
    // The search starts after the slice's own four-byte start code. It has no length limit, so
    // another start code must follow in memory.
    size_t end = 4;
    while (!(data[end] == 0 && data[end + 1] == 0 && data[end + 2] == 1))
        ++end;
    std::vector<uint8_t> bytes(data, data + end + 4);
    bytes.resize(bytes.size() + padding, 0);
    return bytes;
}
