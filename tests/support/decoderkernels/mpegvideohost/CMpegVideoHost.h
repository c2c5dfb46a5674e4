#pragma once

#include "tests/support/decoderkernels/mpegvideohost/CMpegFrameBuffer.h"
#include "tests/support/decoderkernels/mpegvideohost/IMpegSliceKernel.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegHostRecords.h"
#include "tests/support/decoderkernels/mpegvideohost/MpegVideoHeaders.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct MpegHostOptions {
    // Open loop: after each reference frame is decoded (and its output taken),
    // its buffer is overwritten with this decode's frame of the same display
    // index, so that drift of the kernels' own references cannot build up.
    const std::vector<MpegDecodedFrame>* openLoopReferences = nullptr;
    // Keeps the header fields read, in the form of ffmpeg's header trace.
    bool keepTrace = false;
};

// The caller of the MPEG video slice kernels: splits an elementary stream at
// its start codes, parses and checks the headers above the slice, builds a
// picture's tables and block lists, keeps the frame buffers and points the
// references at the fields ISO/IEC 13818-2 assigns, copies each slice into a
// guarded buffer and calls the kernel once per slice; frames come out in
// display order. A damaged header means no kernel call: a damaged sequence
// header or picture-level header skips the pictures it governs (they come
// out flagged damaged), a damaged slice header skips the slice.
class CMpegVideoHost {
public:
    explicit CMpegVideoHost(IMpegSliceKernel& kernel, MpegHostOptions options = {});
    ~CMpegVideoHost();

    void Decode(std::span<const uint8_t> stream);

    const std::vector<MpegDecodedFrame>& Frames() const { return mFrames; }
    const std::vector<MpegPictureReport>& Pictures() const { return mPictures; }
    const MpegHeaderTrace& Trace() const { return mTrace; }

private:
    struct Frame {
        std::shared_ptr<CMpegFrameBuffer> buffer;
        int codingType = 0;   // of its first picture
        int displayIndex = 0;
        bool damaged = false;
    };

    void OnSequenceHeader(std::span<const uint8_t> unit);
    void OnExtension(std::span<const uint8_t> unit);
    void OnPictureHeader(std::span<const uint8_t> unit);
    void OnSlice(std::span<const uint8_t> unit, std::span<const uint8_t, 4> next);
    bool StartPicture();
    MpegHeaderStatus CheckPicture() const;
    void BuildSetup();
    void FinishPicture();
    void CompleteFrame();
    MpegDecodedFrame Capture(const Frame& frame) const;
    void Flush();
    MpegHeaderTrace* TraceOrNull() { return mOptions.keepTrace ? &mTrace : nullptr; }

    IMpegSliceKernel& mKernel;
    MpegHostOptions mOptions;

    // Sequence state.
    bool mHaveSequence = false;
    bool mSequenceDamaged = false;
    bool mMpeg2 = false;
    MpegSequenceHeader mSequence;
    MpegSequenceExtension mSequenceExtension;
    std::array<uint8_t, 64> mMatrices[4]{};  // zigzag: intra luma, intra chroma, non-intra luma, non-intra chroma
    int mWidth = 0, mHeight = 0, mMbWidth = 0, mMbHeight = 0, mChromaFormat = 1;
    int mGopBase = 0;
    int mFramesStarted = 0;

    // Picture state.
    enum class Level { None, Sequence, Picture } mLastHeader = Level::None;
    bool mPictureOpen = false;
    bool mPictureStarted = false;
    bool mPictureDamaged = false;
    bool mHaveCodingExtension = false;
    MpegPictureHeader mPicture;
    MpegPictureCodingExtension mCodingExtension;
    MpegPictureReport mReport;
    MpegPictureSetup mSetup;
    std::vector<uint16_t> mModes, mQvModes;
    std::array<std::array<uint16_t, 13>, 2> mBlockLists{}, mQvBlockLists{};
    std::array<uint8_t, 256> mWeights{};

    // Frames: the one being decoded, its first field's parity while the second is awaited,
    // the two reference frames (older, newer) and the reference frame held for output.
    Frame mCurrent;
    int mPendingFieldParity = 0;  // 0 none, else the structure of the first field
    bool mSecondField = false;    // the open picture is the second field of mCurrent
    Frame mReferences[2];
    bool mHaveHeld = false;
    MpegDecodedFrame mHeld;

    std::vector<MpegDecodedFrame> mFrames;
    std::vector<MpegPictureReport> mPictures;
    MpegHeaderTrace mTrace;
};
