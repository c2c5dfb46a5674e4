#pragma once

#include "portable-core/decoderkernels/mpeg2video/QV_MPEG2.h"
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"
#include "tests/support/decoderkernels/mpegvideohost/IMpegSliceKernel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// What one slice call did.
struct Mpeg2SliceRecord {
    static constexpr int32_t kUntouched = -12345;  // firstMacroblockAddress when the kernel left it

    int picture = 0;  // counted from 0 in call order
    MpegSliceKernelKind kind = MpegSliceKernelKind::S;
    int32_t sliceVerticalPosition = 0;
    int32_t mbWidth = 0;
    int32_t macroblockLimit = 0;
    uint32_t result = 0;
    int32_t firstMacroblockAddress = kUntouched;
    int32_t bitOffsetBefore = 0;
    int32_t bitOffsetAfter = 0;
    int32_t quantiserScaleBefore = 0;
    int32_t quantiserScaleAfter = 0;
    int32_t macroblocks = 0;  // growth of macroblockCounter
};

// The MPEG-2 slice kernels behind the host: fills the unit's picture
// context, decode tables, cursor and parameter block from the host's picture
// setup and slice call, calls the entry wrapper of the kernel for the
// picture's kind in the chosen group, and records the call. The work buffer
// lies flush against a guard page; the context (and its macroblockCounter)
// lives as long as the adapter; the luma overflow map is cleared for every
// new picture (a slice whose row is not below the previous one starts one).
class CMpeg2SliceKernelAdapter : public IMpegSliceKernel {
public:
    // Runs right before every entry call; may change anything the call uses.
    using Adjust = std::function<void(Mpeg2SliceParams& params, Mpeg2PictureContext& context)>;

    explicit CMpeg2SliceKernelAdapter(int group = 1, bool lumaMap = true);

    uint32_t DecodeSlice(const MpegPictureSetup& picture, const MpegSliceCall& slice) override;

    void SetAdjust(Adjust adjust) { mAdjust = std::move(adjust); }

    // The window of groups 2-7: its crop, and the window buffers (one per
    // plane, packed formats in plane 0) sized for the picture, each ending
    // flush against a guard page exactly one spare line below the window.
    void SetWindowCrop(int32_t cropX, int32_t cropY);
    const uint8_t* Window(int plane) const { return mWindow[plane] ? mWindow[plane]->Data() : nullptr; }
    const uint8_t* WindowGuard(int plane) const { return mWindow[plane] ? mWindow[plane]->TrailingGuard() : nullptr; }
    int32_t WindowPitch(int plane) const { return plane == 0 ? mContext.windowPitch : mContext.windowChromaPitch; }
    // Window lines of a plane, the spare line not counted.
    int32_t WindowLines(int plane) const { return mWindowLines[plane]; }
    // The window as each picture left it, in call order (groups 2-7).
    const std::vector<std::vector<uint8_t>>& WindowsByPicture(int plane) const { return mWindows[plane]; }
    // Takes the window of the last picture; the next picture's first slice takes the one before.
    void FinishPicture();

    // Decodes each slice into planes of the adapter's own whose last sample is
    // the last sample of one spare line below the picture, flush against a
    // guard page (the host's picture is copied in before and out after each call).
    void SetGuardedPlanes(bool guarded) { mGuardedPlanes = guarded; }
    // For timing: keeps no records, no map per picture (one map, cleared for
    // every new picture) and no windows per picture, so that a decode
    // allocates and copies nothing beyond what the kernels do.
    void SetKeepRecords(bool keep) { mKeepRecords = keep; }
    const std::vector<Mpeg2SliceRecord>& Records() const { return mRecords; }
    // One map per picture, in call order.
    const std::vector<std::vector<uint8_t>>& LumaOverflowMaps() const { return mMaps; }
    // Results that are none of the forms a slice kernel may return.
    int MalformedResults() const { return mMalformed; }
    Mpeg2SliceWork* WorkBuffer() const { return reinterpret_cast<Mpeg2SliceWork*>(mWork.Data()); }

    // The kernel of a group (1-7) for a kind; for S, the one with or without the map
    // (group 1 has only the one with).
    static Mpeg2SliceEntry EntryFor(MpegSliceKernelKind kind, int group, bool lumaMap);
    // The unit's decode tables over the host's table set.
    static const Mpeg2DecodeTables& Tables();
    // A context for the picture (macroblockCounter left as it is).
    static void FillContext(const MpegPictureSetup& picture, const MacroblockModeTable* modes,
                            const BlockDescriptor* const* blockLists, Mpeg2PictureContext& context);
    // 0x40000000, 0xC0000000, or an address up to the limit with or without bit 31.
    static bool WellFormedResult(uint32_t result, int32_t macroblockLimit);

private:
    void PrepareWindow(const MpegPictureSetup& picture);
    void PreparePlanes(const MpegPictureSetup& picture);
    void CopyPlanes(const MpegPictureSetup& picture, bool intoGuarded);

    int mGroup;
    int32_t mCropX = 0, mCropY = 0;
    int32_t mWindowMbWidth = 0, mWindowMbHeight = 0;
    std::unique_ptr<CKernelGuardedBuffer> mWindow[3];
    int32_t mWindowLines[3] = {};
    std::vector<std::vector<uint8_t>> mWindows[3];
    bool mGuardedPlanes = false;
    bool mKeepRecords = true;
    std::unique_ptr<CKernelGuardedBuffer> mPlanes[3];
    size_t mPlaneSize[3] = {};
    bool mLumaMap;
    Adjust mAdjust;
    CKernelGuardedBuffer mWork;
    Mpeg2PictureContext mContext{};
    MacroblockModeTable mModes{};
    const BlockDescriptor* mBlockLists[2] = {};
    std::vector<std::vector<uint8_t>> mMaps;
    std::vector<Mpeg2SliceRecord> mRecords;
    int mMalformed = 0;
    int mPicture = -1;
    int32_t mLastRow = 0;
    const uint8_t* mLastPlane = nullptr;
    int mLastStructure = 0;
};
