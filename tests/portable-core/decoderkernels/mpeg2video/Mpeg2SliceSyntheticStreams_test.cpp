// Writer-made P/B streams decoded by the group 1 kernels equal ffmpeg's decode
// exactly: intra blocks carry DC only and predicted blocks no residual, so
// every sample is prediction arithmetic. Frame pictures and top/bottom field
// pictures; frame, field, 16x8 and dual-prime prediction with random small
// vectors (odd and negative components, both field selections, dmvectors),
// skipped runs in P and B, concealment vectors, 4:2:0, 4:2:2 and 4:4:4. The
// outer ring of macroblocks of every predicted picture is intra, so vectors
// stay inside the references.
#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegFixtureDecodes.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegSyntheticStreamWriter.h"
#include "tests/support/decoderkernels/mpegvideohost/CMpegVideoHost.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct StreamCase {
    const char* name;
    int chromaFormat;
    bool fieldPictures;
    bool concealment;
};

class CRandomStream {
public:
    CRandomStream(const StreamCase& c, uint32_t seed)
        : mCase(c), mRandom(seed), mWriter(Sequence(c))
    {
    }

    static MpegSyntheticSequence Sequence(const StreamCase& c)
    {
        MpegSyntheticSequence s;
        s.width = 112;
        s.height = c.fieldPictures ? 128 : 80;
        s.chromaFormat = c.chromaFormat;
        s.progressiveSequence = false;
        return s;
    }

    std::vector<uint8_t> Make()
    {
        mWriter.SequenceHeader();
        mWriter.GopHeader(true);
        // Coding order I0 P2 B1 P4 B3: display order 0..4.
        const struct {
            MpegPictureCodingType type;
            int temporalReference;
        } pictures[] = {{MpegPictureCodingType::I, 0},
                        {MpegPictureCodingType::P, 2},
                        {MpegPictureCodingType::B, 1},
                        {MpegPictureCodingType::P, 4},
                        {MpegPictureCodingType::B, 3}};
        for (const auto& p : pictures) {
            if (mCase.fieldPictures) {
                Picture(p.type, p.temporalReference, 1);
                Picture(p.type, p.temporalReference, 2);
            } else {
                Picture(p.type, p.temporalReference, 3);
            }
        }
        mWriter.SequenceEnd();
        return mWriter.Bytes();
    }

private:
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(mRandom); }

    int BlockCount() const { return mCase.chromaFormat == 1 ? 6 : mCase.chromaFormat == 2 ? 8 : 12; }

    MpegSyntheticMacroblock Intra(int increment, bool frame)
    {
        MpegSyntheticMacroblock mb;
        mb.increment = increment;
        mb.type = kMpegMbIntra;
        mb.dctType = frame ? Pick(0, 1) : 0;
        for (int k = 0; k < BlockCount(); ++k) {
            const int component = k < 4 ? 0 : 1 + ((k - 4) & 1);
            const int value = Pick(24, 231);
            MpegSyntheticBlock b;
            b.dcDifferential = value - mPredictor[component];
            mPredictor[component] = value;
            mb.blocks.push_back(b);
        }
        mPreviousIntra = true;
        return mb;
    }

    void ResetDc() { mPredictor[0] = mPredictor[1] = mPredictor[2] = 128; }

    void Vector(MpegSyntheticVector& v, bool dualPrime)
    {
        v.fieldSelect = Pick(0, 1);
        const int reach = dualPrime ? 1 : 3;
        v.delta[0] = Pick(-reach, reach);
        v.delta[1] = Pick(-reach, reach);
        v.dmv[0] = Pick(-1, 1);
        v.dmv[1] = Pick(-1, 1);
    }

    void Picture(MpegPictureCodingType type, int temporalReference, int structure)
    {
        MpegSyntheticPicture p;
        p.type = type;
        p.temporalReference = temporalReference;
        p.pictureStructure = structure;
        p.topFieldFirst = true;
        p.framePredFrameDct = false;
        p.concealmentMotionVectors = mCase.concealment;
        if (type != MpegPictureCodingType::I || mCase.concealment)
            p.fCode[0][0] = p.fCode[0][1] = 2;
        if (type == MpegPictureCodingType::B)
            p.fCode[1][0] = p.fCode[1][1] = 3;
        mWriter.PictureHeader(p);
        const bool frame = structure == 3;
        const int mbWidth = 7, rows = (mCase.fieldPictures ? 128 : 80) / 16 / (frame ? 1 : 2);
        const bool dualPrimeAllowed = type == MpegPictureCodingType::P;
        for (int row = 0; row < rows; ++row) {
            mWriter.SliceHeader(row + 1, 4);
            ResetDc();
            mPreviousIntra = false;
            int pendingSkip = 0;
            for (int column = 0; column < mbWidth; ++column) {
                const bool ring = type == MpegPictureCodingType::I || row == 0 || row == rows - 1 || column == 0 ||
                                  column == mbWidth - 1;
                if (ring) {
                    if (!mPreviousIntra)
                        ResetDc();
                    MpegSyntheticMacroblock mb = Intra(1 + pendingSkip, frame);
                    pendingSkip = 0;
                    mWriter.Macroblock(mb);
                    continue;
                }
                // Skipped macroblocks: in P anywhere inside, in B not right after an intra one.
                const bool mayskip = type == MpegPictureCodingType::P || !mPreviousIntra;
                if (mayskip && column < mbWidth - 2 && Pick(0, 3) == 0) {
                    ++pendingSkip;
                    continue;
                }
                MpegSyntheticMacroblock mb;
                mb.increment = 1 + pendingSkip;
                pendingSkip = 0;
                if (type == MpegPictureCodingType::P) {
                    mb.type = kMpegMbForward;
                    mb.motionType = Pick(1, dualPrimeAllowed ? 3 : 2);
                } else {
                    const int directions = Pick(1, 3);
                    mb.type = uint8_t((directions & 1 ? kMpegMbForward : 0) | (directions & 2 ? kMpegMbBackward : 0));
                    mb.motionType = Pick(1, 2);
                }
                for (auto& direction : mb.vectors)
                    for (auto& v : direction)
                        Vector(v, mb.motionType == 3);
                mWriter.Macroblock(mb);
                mPreviousIntra = false;
                ResetDc();
            }
        }
    }

    StreamCase mCase;
    std::mt19937 mRandom;
    CMpegSyntheticStreamWriter mWriter;
    int mPredictor[3] = {128, 128, 128};
    bool mPreviousIntra = false;
};

class Mpeg2SliceSyntheticStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(Mpeg2SliceSyntheticStreams, DecodeExactlyAsFfmpeg)
{
    if (!CMpegFixtureDecodes::Available(CMpegFixtureDecodes::Decoder::Ffmpeg))
        GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        const std::vector<uint8_t> stream = CRandomStream(GetParam(), seed).Make();
        std::string error;
        const auto reference = CMpegFixtureDecodes::FfmpegRawVideo(stream, &error);
        ASSERT_TRUE(reference) << error;
        CMpeg2SliceKernelAdapter kernel;
        CMpegVideoHost host(kernel);
        host.Decode(stream);
        EXPECT_EQ(kernel.MalformedResults(), 0);
        for (const MpegPictureReport& p : host.Pictures())
            EXPECT_EQ(p.status, MpegPictureStatus::Decoded) << "seed " << seed << " picture " << p.temporalReference;
        for (const Mpeg2SliceRecord& r : kernel.Records())
            EXPECT_TRUE(r.result & kMpeg2ResultEndedAtStartCode) << "seed " << seed << " picture " << r.picture;
        std::vector<uint8_t> ours;
        for (const MpegDecodedFrame& f : host.Frames())
            for (int c = 0; c < 3; ++c)
                ours.insert(ours.end(), f.planes[c].begin(), f.planes[c].end());
        ASSERT_EQ(ours.size(), reference->size()) << "seed " << seed;
        size_t firstDifference = ours.size();
        for (size_t i = 0; i < ours.size() && firstDifference == ours.size(); ++i)
            if (ours[i] != (*reference)[i])
                firstDifference = i;
        // The scalar form gives the same bytes.
        if ((NoxCpuInfo.featureFlags & NoxCpuSSE41) != 0) {
            CNoxCpuFeatureOverride plain(NoxCpuInfo.featureFlags & ~NoxCpuSSE41);
            CMpeg2SliceKernelAdapter scalarKernel;
            CMpegVideoHost scalarHost(scalarKernel);
            scalarHost.Decode(stream);
            std::vector<uint8_t> scalar;
            for (const MpegDecodedFrame& f : scalarHost.Frames())
                for (int c = 0; c < 3; ++c)
                    scalar.insert(scalar.end(), f.planes[c].begin(), f.planes[c].end());
            EXPECT_TRUE(scalar == ours) << "seed " << seed;
        }
        EXPECT_EQ(firstDifference, ours.size())
            << "seed " << seed << ": "
            << (firstDifference < ours.size() ? std::to_string(ours[firstDifference]) + " against " +
                                                    std::to_string((*reference)[firstDifference])
                                              : std::string());
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, Mpeg2SliceSyntheticStreams,
                         ::testing::Values(StreamCase{"Frame420", 1, false, false},
                                           StreamCase{"Field420", 1, true, false},
                                           StreamCase{"Field420Concealment", 1, true, true},
                                           StreamCase{"Frame422Concealment", 2, false, true},
                                           StreamCase{"Field422", 2, true, false},
                                           StreamCase{"Frame444", 3, false, false},
                                           StreamCase{"Field444", 3, true, false}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

}  // namespace
