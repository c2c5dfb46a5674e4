#pragma once

#include "portable-core/decoderkernels/mpeg1video/QV_MPEG1.h"
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"
#include "tests/support/decoderkernels/mpegvideohost/IMpegSliceKernel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What one slice call did.
struct QVMpeg1SliceRecord {
    static constexpr int32_t kUntouched = -12345;  // firstMbAddress when the kernel left it

    int picture = 0;  // counted from 0 in call order
    MpegSliceKernelKind kind = MpegSliceKernelKind::S;
    int32_t sliceRow = 0;
    int32_t mbLimit = 0;
    uint32_t result = 0;
    int32_t firstMbAddress = kUntouched;
    int32_t bitPositionBefore = 0;
    int32_t bitPositionAfter = 0;
    int32_t quantiserScaleAfter = 0;
    int32_t macroblocks = 0;  // growth of decodedMbCount
};

// The QV_MPEG1 kernels behind the host: fills the unit's picture parameters,
// tables, bit reader and job from the host's picture setup and slice call,
// calls the entry function chosen for the picture's kind and records the
// call. The block buffer lies flush against a guard page; the picture
// parameters (and decodedMbCount) live as long as the adapter; the luma map
// is cleared for every new picture.
class CQVMpeg1SliceKernelAdapter : public IMpegSliceKernel {
public:
    // Runs right before every entry call; may change anything the call uses.
    using Adjust = std::function<void(QVMpeg1SliceJob& job, QVMpeg1PictureParams& picture)>;

    // The I, P and B entry functions; P and B default to the unit's GA kernels.
    explicit CQVMpeg1SliceKernelAdapter(QVMpeg1Entry intra = VU_QVMpeg1_DecodeISliceMapEntry,
                                        QVMpeg1Entry predicted = VU_QVMpeg1_DecodePSliceEntry,
                                        QVMpeg1Entry bidirectional = VU_QVMpeg1_DecodeBSliceEntry);

    uint32_t DecodeSlice(const MpegPictureSetup& picture, const MpegSliceCall& slice) override;

    void SetAdjust(Adjust adjust) { mAdjust = std::move(adjust); }

    // The secondary output of the entry functions' group: packed (GB, GD) or
    // planar (GE, GF, GG), half size (GD, GG) or not, and its crop. Each plane
    // ends flush against a guard page one spare line below the window; a
    // planar window under the half-macroblock crop starts 16 luma (8 chroma)
    // bytes after its buffer, the first column landing there.
    // The windows start filled with CKernelGuardedBuffer::kPoison. With flushStart
    // each plane's buffer starts flush against a guard page instead.
    void SetOutput(bool packed, bool half, int32_t cropX, int32_t cropY, bool flushStart = false);
    int32_t OutputStride(int plane) const { return plane == 0 ? mPicture.outputStride : mPicture.outputChromaStride; }
    int32_t OutputLines(int plane) const { return mOutputLines[plane]; }
    // The window of each picture in call order, OutputLines lines of OutputStride bytes from the start
    // of its buffer (the origin, or the 16 luma bytes before it that the half-macroblock crop writes first).
    const std::vector<std::vector<uint8_t>>& OutputsByPicture(int plane) const { return mOutputs[plane]; }
    // Takes the window of the last picture.
    void FinishPicture();
    // Decodes each slice into planes of the adapter's own whose last sample is
    // the last sample of one spare line below the picture, flush against a
    // guard page (the host's picture is copied in before and out after each call).
    void SetGuardedPlanes(bool guarded) { mGuardedPlanes = guarded; }
    const std::vector<QVMpeg1SliceRecord>& Records() const { return mRecords; }
    const std::vector<std::vector<uint8_t>>& LumaMaps() const { return mMaps; }
    // Results that are none of the forms a slice kernel may return.
    int MalformedResults() const { return mMalformed; }

    // The unit's tables over the host's table set.
    static const QVMpeg1Tables& Tables();
    // Picture parameters for the picture (decodedMbCount left as it is).
    static void FillPicture(const MpegPictureSetup& setup, const QVMpeg1VlcTable* modes, QVMpeg1PictureParams& p);
    // 0x40000000, 0xC0000000, or an address up to the limit with or without bit 31.
    static bool WellFormedResult(uint32_t result, int32_t mbLimit);

private:
    void PrepareOutput(const MpegPictureSetup& setup);
    void PreparePlanes(const MpegPictureSetup& setup);
    void CopyPlanes(const MpegPictureSetup& setup, bool intoGuarded);

    QVMpeg1Entry mEntries[3];
    bool mOutput = false, mPacked = false, mHalf = false, mFlushStart = false;
    int32_t mCropX = 0, mCropY = 0;
    int32_t mOutputMbWidth = 0, mOutputMbHeight = 0;
    std::unique_ptr<CKernelGuardedBuffer> mOutputBuffers[3];
    size_t mLead[3] = {};
    int32_t mOutputLines[3] = {};
    bool mGuardedPlanes = false;
    std::unique_ptr<CKernelGuardedBuffer> mPlanes[3];
    size_t mPlaneSize[3] = {};
    std::vector<std::vector<uint8_t>> mOutputs[3];
    Adjust mAdjust;
    CKernelGuardedBuffer mBuffer;
    QVMpeg1PictureParams mPicture{};
    QVMpeg1VlcTable mModes{};
    std::vector<std::vector<uint8_t>> mMaps;
    std::vector<QVMpeg1SliceRecord> mRecords;
    int mMalformed = 0;
    int mPictureIndex = -1;
    int32_t mLastRow = 0;
    const uint8_t* mLastPlane = nullptr;
    int mLastStructure = 0;
};
