/*
 * Runs one MPEG-2 slice kernel per DecodeSlice call and keeps what it did for later inspection.
 * Each call first decides whether a new picture starts, then fills the context, the window and, if
 * asked, the guarded planes, lets the Adjust hook change them, calls the entry and records the
 * outcome. The context persists between calls, so fields that FillContext leaves alone carry over.
 * A picture's window is stored when the next picture begins, so FinishPicture has to be called
 * after the last slice to get the final one.
 */
#include "tests/support/decoderkernels/mpeg2video/CMpeg2SliceKernelAdapter.h"

#include "tests/support/decoderkernels/mpegvideohost/MpegDecodeTableSet.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// The 27 kernels in the unit's order: per group I, P, B, I with map (group 1 without I).
const Mpeg2SliceEntry kEntries[7][4] = {
    {nullptr, Mpeg2SlicePEntry, Mpeg2SliceBEntry, Mpeg2SliceIMapEntry},
    {Mpeg2SliceIUyvyEntry, Mpeg2SlicePUyvyEntry, Mpeg2SliceBUyvyEntry, Mpeg2SliceIMapUyvyEntry},
    {Mpeg2SliceIUyvyFilteredEntry, Mpeg2SlicePUyvyFilteredEntry, Mpeg2SliceBUyvyFilteredEntry,
     Mpeg2SliceIMapUyvyFilteredEntry},
    {Mpeg2SliceIUyvyHalfEntry, Mpeg2SlicePUyvyHalfEntry, Mpeg2SliceBUyvyHalfEntry, Mpeg2SliceIMapUyvyHalfEntry},
    {Mpeg2SliceIPlanarEntry, Mpeg2SlicePPlanarEntry, Mpeg2SliceBPlanarEntry, Mpeg2SliceIMapPlanarEntry},
    {Mpeg2SliceIPlanarFilteredEntry, Mpeg2SlicePPlanarFilteredEntry, Mpeg2SliceBPlanarFilteredEntry,
     Mpeg2SliceIMapPlanarFilteredEntry},
    {Mpeg2SliceIPlanarHalfEntry, Mpeg2SlicePPlanarHalfEntry, Mpeg2SliceBPlanarHalfEntry,
     Mpeg2SliceIMapPlanarHalfEntry},
};

}  // namespace

CMpeg2SliceKernelAdapter::CMpeg2SliceKernelAdapter(int group, bool lumaMap)
    : mGroup(group), mLumaMap(lumaMap), mWork(sizeof(Mpeg2SliceWork), CKernelGuardedBuffer::Flush::End, 16)
{
    // EntryFor indexes kEntries with group - 1, which this check keeps within 0 to 6 for the
    // adapter's own calls.
    if (group < 1 || group > 7)
        throw std::invalid_argument("kernel groups are 1 to 7");
}

Mpeg2SliceEntry CMpeg2SliceKernelAdapter::EntryFor(MpegSliceKernelKind kind, int group, bool lumaMap)
{
    const auto& row = kEntries[group - 1];
    switch (kind) {
    case MpegSliceKernelKind::S:
        // Group 1 has a null first column, so it gets the map kernel even when lumaMap is false.
        return lumaMap || group == 1 ? row[3] : row[0];
    case MpegSliceKernelKind::A:
        return row[1];
    case MpegSliceKernelKind::B:
        return row[2];
    }
    return nullptr;
}

const Mpeg2DecodeTables& CMpeg2SliceKernelAdapter::Tables()
{
    // Built on first use, then shared by all adapters and not freed. The IDCT constants and
    // thresholds are copied lane by lane, while the code tables below are only pointed at and stay
    // the property of the host's table set.
    static const Mpeg2DecodeTables* const tables = [] {
        const MpegDecodeTableSet& set = MpegDecodeTableSet::Get();
        auto* t = new Mpeg2DecodeTables();
        const MpegIdctConstantValues& c = set.idctConstants;
        IdctConstants& idct = t->idctConstants;
        for (int r = 0; r < 8; ++r)
            for (int lane = 0; lane < 4; ++lane)
                idct.rowRounders[r][lane] = c.rowRounders[r][lane];
        for (int lane = 0; lane < 8; ++lane) {
            idct.tan1[lane] = c.tan1[lane];
            idct.tan2[lane] = c.tan2[lane];
            idct.tan3MinusOne[lane] = c.tan3MinusOne[lane];
            idct.cos4MinusOne[lane] = c.cos4MinusOne[lane];
            for (int i = 0; i < 4; ++i) {
                idct.rowTables[i].evenDirect[lane] = c.rowTables[i][0][lane];
                idct.rowTables[i].evenSwapped[lane] = c.rowTables[i][1][lane];
                idct.rowTables[i].oddDirect[lane] = c.rowTables[i][2][lane];
                idct.rowTables[i].oddSwapped[lane] = c.rowTables[i][3][lane];
            }
            t->lumaOverflowThreshold[lane] = set.lumaOverflowThreshold[lane];
        }
        t->scanTables = set.scanTables.data();
        t->addressIncrementCodes = set.addressIncrementCodes.data();
        t->addressIncrementLengths = set.addressIncrementLengths.data();
        t->codedBlockPatternCodes = set.codedBlockPatternCodes.data();
        t->codedBlockPatternLengths = set.codedBlockPatternLengths.data();
        t->motionCodes = set.motionCodes.data();
        t->motionCodeLengths = set.motionCodeLengths.data();
        t->coefficientTables[0] = set.coefficientTables[0].data();
        t->coefficientTables[1] = set.coefficientTables[1].data();
        for (int c3 = 0; c3 < 3; ++c3)
            t->dcSizeTables[c3] = {set.dcSizeTables[c3].codeWidth, set.dcSizeTables[c3].sizeByPrefix.data(),
                                   set.dcSizeTables[c3].codeLengthBySize.data()};
        t->quantiserScaleTable = set.quantiserScaleTable.data();
        return t;
    }();
    return *tables;
}

// Leaves the window planes, pitches and crop untouched as well. PrepareWindow relies on that,
// since it computes the pitches only when the window is rebuilt. The context stores the modes and
// blockLists pointers themselves, so what they point at must outlive its use.
void CMpeg2SliceKernelAdapter::FillContext(const MpegPictureSetup& s, const MacroblockModeTable* modes,
                                           const BlockDescriptor* const* blockLists, Mpeg2PictureContext& c)
{
    for (int d = 0; d < 2; ++d)
        for (int f = 0; f < 2; ++f)
            for (int p = 0; p < 3; ++p)
                c.referencePlanes[d][f][p] = s.referencePlanes[d][f][p];
    for (int p = 0; p < 3; ++p)
        c.picturePlanes[p] = s.picturePlanes[p];
    c.lumaPitch = s.lumaPitch;
    c.chromaPitch = s.chromaPitch;
    c.tables = &Tables();
    c.weightingMatrices = s.weightingMatrices;
    c.macroblockModeTable = modes;
    c.blockLists = blockLists;
    c.detailRatio = 0;
    c.activityThreshold = 0;
    c.mbWidth = s.mbWidth;
    c.mbHeight = s.mbHeight;
    c.macroblockLimit = s.macroblockLimit;
    c.pictureFlags = s.pictureFlags;
    c.vectorPlanMask = 0;
    c.rSizeNibbles = s.rSizeNibbles;
}

bool CMpeg2SliceKernelAdapter::WellFormedResult(uint32_t result, int32_t macroblockLimit)
{
    if (result == ResultNoMacroblock || result == (ResultNoMacroblock | ResultEndedAtStartCode))
        return true;
    // Past the two exact forms above, the no-macroblock bit may not be combined with an address.
    // With a limit of 35, 0x80000023 (address 35) passes, while 0x80000024 and 0x40000001 fail.
    if (result & ResultNoMacroblock)
        return false;
    return (result & ~ResultEndedAtStartCode) <= uint32_t(macroblockLimit);
}

void CMpeg2SliceKernelAdapter::SetWindowCrop(int32_t cropX, int32_t cropY)
{
    mCropX = cropX;
    mCropY = cropY;
    // Forgets the picture size so that the next PrepareWindow sees a mismatch and builds buffers
    // for the new crop.
    mWindowMbWidth = mWindowMbHeight = 0;
}

void CMpeg2SliceKernelAdapter::PrepareWindow(const MpegPictureSetup& picture)
{
    if (mGroup < 2)
        return;
    // Pictures of the same size share the buffers, so a window starts out with what the previous
    // picture left in it.
    if (picture.mbWidth != mWindowMbWidth || picture.mbHeight != mWindowMbHeight) {
        mWindowMbWidth = picture.mbWidth;
        mWindowMbHeight = picture.mbHeight;
        // Whole macroblocks are cropped from both sides here, and a remaining 8 samples per side
        // through narrower. With 7 macroblocks and a cropX of 24, 5 columns stay; a full-size
        // packed pitch is 5 * 32 - 32 = 128 bytes, the 64 pixels left of 112.
        const int32_t columns = std::max(picture.mbWidth - 2 * (mCropX / 16), 0);
        const int32_t rows = std::max(picture.mbHeight - 2 * (mCropY / 16), 0);
        const bool half = mGroup == 4 || mGroup == 7;
        const bool packed = mGroup <= 4;
        const bool narrower = !half && (mCropX & 8);
        const int32_t mbLines = half ? 8 : 16;
        if (packed) {
            // The lower bound keeps the pitch positive when the crop takes the whole width, so a
            // buffer with its spare line still exists.
            mContext.windowPitch = std::max(columns * (half ? 16 : 32) - (narrower ? 32 : 0), 16);
            mContext.windowChromaPitch = 0;
            mWindowLines[0] = rows * mbLines;
            mWindowLines[1] = mWindowLines[2] = 0;
        } else {
            mContext.windowPitch = std::max(columns * (half ? 8 : 16) - (narrower ? 16 : 0), 8);
            mContext.windowChromaPitch = mContext.windowPitch / 2;
            mWindowLines[0] = rows * mbLines;
            mWindowLines[1] = mWindowLines[2] = rows * mbLines / 2;
        }
        for (int p = 0; p < 3; ++p) {
            mWindow[p].reset();
            const int32_t pitch = p == 0 ? mContext.windowPitch : mContext.windowChromaPitch;
            // Flush against the guard: aligned to 16 where the size allows (packed windows always).
            const size_t size = size_t(pitch) * size_t(mWindowLines[p] + 1);
            // Packed groups have a chroma pitch of 0, so planes 1 and 2 stay null. An uncropped
            // planar window of 7 by 5 macroblocks has 56 * 41 = 2296 chroma bytes, not a multiple
            // of 16, so it must take alignment 1 to end at the guard.
            if (pitch > 0)
                mWindow[p] = std::make_unique<CKernelGuardedBuffer>(size, CKernelGuardedBuffer::Flush::End,
                                                                    size % 16 == 0 ? 16 : 1, 0);
        }
    }
    // Set on every call, not just after a rebuild, so that pointers changed by an Adjust hook are
    // restored for the next slice.
    for (int p = 0; p < 3; ++p)
        mContext.windowPlanes[p] = mWindow[p] ? mWindow[p]->Data() : nullptr;
}

// Lines of a plane of the picture, and its width in samples.
namespace {
int32_t PlaneLines(const MpegPictureSetup& picture, int plane)
{
    // Only 4:2:0 (format 1) halves the chroma lines; the width below is halved for 4:2:2 too.
    return plane == 0 || picture.chromaFormat != 1 ? 16 * picture.mbHeight : 8 * picture.mbHeight;
}
int32_t PlaneWidth(const MpegPictureSetup& picture, int plane)
{
    return plane == 0 || picture.chromaFormat == 3 ? 16 * picture.mbWidth : 8 * picture.mbWidth;
}
}  // namespace

void CMpeg2SliceKernelAdapter::PreparePlanes(const MpegPictureSetup& picture)
{
    for (int p = 0; p < 3; ++p) {
        const int32_t pitch = p == 0 ? picture.lumaPitch : picture.chromaPitch;
        // The added width is the spare line, counted without its pitch padding so that its last
        // sample is the last byte. A luma plane of 112 by 80 with a pitch of 128 takes 128 * 80 +
        // 112 = 10352 bytes.
        const size_t size = size_t(pitch) * size_t(PlaneLines(picture, p)) + size_t(PlaneWidth(picture, p));
        if (!mPlanes[p] || mPlaneSize[p] != size) {
            mPlanes[p] = std::make_unique<CKernelGuardedBuffer>(size, CKernelGuardedBuffer::Flush::End, 1, 0);
            mPlaneSize[p] = size;
        }
        // Replaces the host's pointers that FillContext stored, so this has to run after it. The
        // reference planes remain the host's.
        mContext.picturePlanes[p] = mPlanes[p]->Data();
    }
}

void CMpeg2SliceKernelAdapter::CopyPlanes(const MpegPictureSetup& picture, bool intoGuarded)
{
    for (int p = 0; p < 3; ++p) {
        const int32_t pitch = p == 0 ? picture.lumaPitch : picture.chromaPitch;
        const size_t width = size_t(PlaneWidth(picture, p));
        // Copies the samples of the picture's own lines. Pitch padding and the spare line are left
        // out, so kernel writes there do not reach the host's picture.
        for (int32_t line = 0; line < PlaneLines(picture, p); ++line) {
            uint8_t* host = picture.picturePlanes[p] + size_t(line) * size_t(pitch);
            uint8_t* own = mPlanes[p]->Data() + size_t(line) * size_t(pitch);
            if (intoGuarded)
                std::memcpy(own, host, width);
            else
                std::memcpy(host, own, width);
        }
    }
}

void CMpeg2SliceKernelAdapter::FinishPicture()
{
    if (mPicture < 0 || mGroup < 2 || !mKeepRecords)
        return;
    for (int p = 0; p < 3; ++p) {
        // The index is that of the picture just decoded, so a repeated call overwrites the same
        // entry instead of adding one.
        mWindows[p].resize(size_t(mPicture) + 1);
        if (mWindow[p])
            mWindows[p][size_t(mPicture)].assign(mWindow[p]->Data(),
                                                 mWindow[p]->Data() + size_t(WindowPitch(p)) * size_t(mWindowLines[p]));
    }
}

uint32_t CMpeg2SliceKernelAdapter::DecodeSlice(const MpegPictureSetup& picture, const MpegSliceCall& slice)
{
    // A row that does not increase marks a new picture, so a second slice in the same row counts
    // as one too. The plane and structure tests catch a picture whose first slice lies below the
    // last row of the one before.
    const bool newPicture = mPicture < 0 || slice.sliceVerticalPosition <= mLastRow ||
                            picture.picturePlanes[0] != mLastPlane || picture.pictureStructure != mLastStructure;
    if (newPicture) {
        // Must run before the index moves on and before PrepareWindow can replace the buffers.
        FinishPicture();
        ++mPicture;
        if (mKeepRecords || mMaps.empty())
            mMaps.emplace_back(size_t(picture.macroblockLimit + 7) / 8, uint8_t(0));
        else
            mMaps.back().assign(size_t(picture.macroblockLimit + 7) / 8, uint8_t(0));
    }
    mLastRow = slice.sliceVerticalPosition;
    mLastPlane = picture.picturePlanes[0];
    mLastStructure = picture.pictureStructure;

    // Modes and block lists are kept in members because the context holds pointers to them beyond
    // this call.
    mModes = {9, picture.macroblockModes};
    mBlockLists[0] = picture.blockLists[0];
    mBlockLists[1] = picture.blockLists[1];
    FillContext(picture, &mModes, mBlockLists, mContext);
    PrepareWindow(picture);
    if (mGuardedPlanes) {
        PreparePlanes(picture);
        // Brings in what earlier slices decoded; otherwise copying back whole planes after the
        // call would overwrite it with stale samples.
        CopyPlanes(picture, true);
    }
    mContext.windowCropX = mCropX;
    mContext.windowCropY = mCropY;

    KernelBitCursor cursor{slice.data, slice.bitOffset};
    Mpeg2SliceParams params{};
    params.context = &mContext;
    params.cursor = &cursor;
    params.lumaOverflowMap = mMaps.back().data();
    params.workBuffer = WorkBuffer();
    params.sliceVerticalPosition = slice.sliceVerticalPosition;
    params.quantiserScale = slice.quantiserScale;
    // Both outputs start with marker values, so a kernel that does not write them can be told
    // apart. The result marker has the no-macroblock bit and others set, so it fails
    // WellFormedResult.
    params.firstMacroblockAddress = Mpeg2SliceRecord::kUntouched;
    params.result = 0xDEADBEEF;
    if (mAdjust)
        mAdjust(params, mContext);

    // Taken after the hook and from params and the context, not from the slice, so the record
    // shows what the kernel was really given.
    Mpeg2SliceRecord record;
    record.picture = mPicture;
    record.kind = picture.kind;
    record.sliceVerticalPosition = params.sliceVerticalPosition;
    record.mbWidth = mContext.mbWidth;
    record.macroblockLimit = mContext.macroblockLimit;
    record.bitOffsetBefore = params.cursor->bitOffset;
    record.quantiserScaleBefore = params.quantiserScale;
    // The counter runs on across slices and pictures, so the count for this slice is the
    // difference.
    const int32_t counter = mContext.macroblockCounter;

    const uint32_t result = EntryFor(picture.kind, mGroup, mLumaMap)(&params);
    // Copying back after each slice keeps the host's picture current for later predictions that
    // read it as a reference.
    if (mGuardedPlanes)
        CopyPlanes(picture, false);

    record.result = params.result;
    record.firstMacroblockAddress = params.firstMacroblockAddress;
    record.bitOffsetAfter = params.cursor->bitOffset;
    record.quantiserScaleAfter = params.quantiserScale;
    record.macroblocks = mContext.macroblockCounter - counter;
    // The returned value and the one in the parameter block must agree. The limit is the one
    // recorded before the call, and the count goes on even when records are not kept.
    if (result != params.result || !WellFormedResult(result, record.macroblockLimit))
        ++mMalformed;
    if (mKeepRecords)
        mRecords.push_back(record);
    return result;
}
