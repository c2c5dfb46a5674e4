#include "MpegBenchSlices.h"

#include "MpegVideoBenchStreams.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <cstring>

namespace {

class CCapturingKernel : public IMpegSliceKernel {
public:
    CCapturingKernel(MpegBenchSlices& out, bool qvMpeg1Tables, uint32_t result)
        : mOut(out), mQvMpeg1Tables(qvMpeg1Tables), mResult(result)
    {
    }
    uint32_t DecodeSlice(const MpegPictureSetup& s, const MpegSliceCall& call) override
    {
        if (mOut.slices.empty()) {
            mOut.setup = s;
            const uint16_t* modes = mQvMpeg1Tables ? s.qvMpeg1MacroblockModes : s.macroblockModes;
            mOut.modes.assign(modes, modes + 512);
            for (int l = 0; l < 2; ++l)
                std::memcpy(mOut.lists[size_t(l)].data(), mQvMpeg1Tables ? s.qvMpeg1BlockLists[l] : s.blockLists[l],
                            sizeof mOut.lists[0]);
            std::memcpy(mOut.weights.data(), s.weightingMatrices, 256);
        }
        const bool first = call.sliceVerticalPosition <= mLastRow || mOut.slices.empty();
        mLastRow = call.sliceVerticalPosition;
        mOut.slices.push_back({CopyOfMpegBenchSlice(call.data), call.bitOffset, call.sliceVerticalPosition,
                               call.quantiserScale, first});
        return mResult;
    }

private:
    MpegBenchSlices& mOut;
    const bool mQvMpeg1Tables;
    const uint32_t mResult;
    int32_t mLastRow = 0;
};

}  // namespace

std::unique_ptr<MpegBenchSlices> MpegBenchSlices::Capture(const std::vector<uint8_t>& stream, bool qvMpeg1Tables,
                                                          uint32_t capturedResult)
{
    auto s = std::make_unique<MpegBenchSlices>();
    CCapturingKernel kernel(*s, qvMpeg1Tables, capturedResult);
    CMpegVideoHost host(kernel);
    host.Decode(stream);
    if (!s->slices.empty()) {
        s->frame = std::make_unique<CMpegFrameBuffer>(s->setup.mbWidth, s->setup.mbHeight, 1, 0);
        for (const auto& slice : s->slices)
            s->macroblocks += slice.firstOfPicture ? s->setup.macroblockLimit : 0;
    }
    return s;
}
