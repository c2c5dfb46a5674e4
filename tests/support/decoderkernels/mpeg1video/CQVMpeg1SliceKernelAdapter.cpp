/*
 * Runs the slice kernels from a host decoder's picture and slice descriptions and records what
 * each call did. DecodeSlice detects picture changes, translates the setup into the kernel's
 * parameters, optionally swaps in guarded planes and output buffers, calls the entry for the
 * picture kind and appends a record. The picture parameters persist between slices, so the
 * macroblock count runs on and is read as a difference. Output is stored per picture by
 * FinishPicture once the picture is complete.
 */
#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"

#include "tests/support/decoderkernels/mpegvideohost/MpegDecodeTableSet.h"

#include <algorithm>
#include <cstring>

CQVMpeg1SliceKernelAdapter::CQVMpeg1SliceKernelAdapter(QVMpeg1Entry intra, QVMpeg1Entry predicted,
                                                       QVMpeg1Entry bidirectional)
    : mEntries{intra, predicted, bidirectional},
      mBuffer(sizeof(QVMpeg1BlockBuffer), CKernelGuardedBuffer::Flush::End, 16)
{
}

// Built on the first call and kept for the life of the process, so picture parameters may hold the
// pointer. The transform constants are copied into the kernel's layout, while the code tables are
// pointers into the shared set, which therefore has to stay in place.
const QVMpeg1Tables& CQVMpeg1SliceKernelAdapter::Tables()
{
    static const QVMpeg1Tables* const tables = [] {
        const MpegDecodeTableSet& set = MpegDecodeTableSet::Get();
        auto* t = new QVMpeg1Tables();
        const MpegIdctConstantValues& c = set.idctConstants;
        for (int r = 0; r < 8; ++r)
            for (int lane = 0; lane < 4; ++lane)
                t->idctRowRounding[r][lane] = c.rowRounders[r][lane];
        for (int lane = 0; lane < 8; ++lane) {
            t->idctColumnConstants[0][lane] = c.tan1[lane];
            t->idctColumnConstants[1][lane] = c.tan2[lane];
            t->idctColumnConstants[2][lane] = c.tan3MinusOne[lane];
            t->idctColumnConstants[3][lane] = c.cos4MinusOne[lane];
            // Flattens four vectors of eight lanes into one row: j = 2, lane = 3 lands at 19.
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    t->idctRowTables[i][8 * j + lane] = c.rowTables[i][j][lane];
            t->lumaMapThreshold[lane] = set.lumaOverflowThreshold[lane];
        }
        t->scanOrders = set.scanTables.data();
        t->mbIncrementCodes = set.addressIncrementCodes.data();
        t->mbIncrementLengths = set.addressIncrementLengths.data();
        t->codedBlockPatternTable = set.codedBlockPatternCodes.data();
        t->codedBlockPatternLengths = set.codedBlockPatternLengths.data();
        t->motionCodeTable = set.motionCodes.data();
        t->motionCodeLengths = set.motionCodeLengths.data();
        t->coefficientTables[0] = set.coefficientTables[0].data();
        t->coefficientTables[1] = set.coefficientTables[1].data();
        for (int p = 0; p < 3; ++p)
            t->dcSizeTables[p] = {set.dcSizeTables[p].codeWidth, set.dcSizeTables[p].sizeByPrefix.data(),
                                  set.dcSizeTables[p].codeLengthBySize.data()};
        t->quantiserScaleTable = set.quantiserScaleTable.data();
        return t;
    }();
    return *tables;
}

// Leaves decodedMbCount and the output fields alone, as they carry over from slice to slice. The
// modes table is stored by address and must stay valid during the kernel call.
void CQVMpeg1SliceKernelAdapter::FillPicture(const MpegPictureSetup& s, const QVMpeg1VlcTable* modes,
                                             QVMpeg1PictureParams& p)
{
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 3; ++c) {
            // Three planes for f = 0, then three for f = 1: f = 1, c = 2 is entry 5.
            p.forwardRef[3 * f + c] = s.referencePlanes[0][f][c];
            p.backwardRef[3 * f + c] = s.referencePlanes[1][f][c];
        }
    for (int c = 0; c < 3; ++c)
        p.planes[c] = s.picturePlanes[c];
    p.lumaStride = s.lumaPitch;
    p.chromaStride = s.chromaPitch;
    p.tables = &Tables();
    p.quantMatrices = s.weightingMatrices;
    p.mbTypeTable = modes;
    p.blockLists[0] = s.qvMpeg1BlockLists[0];
    p.blockLists[1] = s.qvMpeg1BlockLists[1];
    p.blockScale = 0;
    p.filterThreshold = 0;
    p.mbWidth = s.mbWidth;
    p.mbHeight = s.mbHeight;
    p.mbLimit = s.macroblockLimit;
    p.flags = s.qvMpeg1Flags;
    p.vectorModeWord = s.vectorModeWord;
    p.fCodeWord = s.rSizeNibbles;
}

// Accepts the nothing-decoded flag alone or with the start-code flag, but with no other bits.
// Otherwise the value without the start-code flag may be at most mbLimit, the limit itself
// included: for 35, 35 passes and 36 fails.
bool CQVMpeg1SliceKernelAdapter::WellFormedResult(uint32_t result, int32_t mbLimit)
{
    if (result == QVMPEG1_RESULT_NOTHING_DECODED ||
        result == (QVMPEG1_RESULT_NOTHING_DECODED | QVMPEG1_RESULT_START_CODE))
        return true;
    if (result & QVMPEG1_RESULT_NOTHING_DECODED)
        return false;
    return (result & ~QVMPEG1_RESULT_START_CODE) <= uint32_t(mbLimit);
}

void CQVMpeg1SliceKernelAdapter::SetOutput(bool packed, bool half, int32_t cropX, int32_t cropY, bool flushStart)
{
    mOutput = true;
    mFlushStart = flushStart;
    mPacked = packed;
    mHalf = half;
    mCropX = cropX;
    mCropY = cropY;
    // A zero size matches no real picture, so the next PrepareOutput reallocates for the new
    // settings.
    mOutputMbWidth = mOutputMbHeight = 0;
}

// Buffers are reallocated when the picture size changes and otherwise reused, so samples from an
// earlier picture remain until overwritten. Plane pointers and crop are set on each call.
void CQVMpeg1SliceKernelAdapter::PrepareOutput(const MpegPictureSetup& setup)
{
    if (!mOutput)
        return;
    if (setup.mbWidth != mOutputMbWidth || setup.mbHeight != mOutputMbHeight) {
        mOutputMbWidth = setup.mbWidth;
        mOutputMbHeight = setup.mbHeight;
        // The crop counts samples and applies to both sides, in whole macroblocks here: a width of
        // 7 with cropX 24 loses one on each side and leaves 5. At least one column and one row
        // remain.
        const int32_t columns = std::max(setup.mbWidth - 2 * (mCropX >> 4), 1);
        const int32_t rows = std::max(setup.mbHeight - 2 * (mCropY >> 4), 1);
        const int32_t mbLines = mHalf ? 8 : 16;
        // A remaining crop of 8 samples matters here for planar output at full size; it puts lead
        // bytes ahead of the plane pointer that still belong to the buffer.
        const bool shifted = !mPacked && !mHalf && (mCropX & 8);
        if (mPacked) {
            // Packed output takes two bytes per sample position, so a macroblock is 32 bytes wide,
            // or 16 at half size, and there are no chroma planes.
            mPicture.outputStride = columns * (mHalf ? 16 : 32);
            mPicture.outputChromaStride = 0;
            mOutputLines[0] = rows * mbLines;
            mOutputLines[1] = mOutputLines[2] = 0;
        } else {
            mPicture.outputStride = columns * (mHalf ? 8 : 16);
            mPicture.outputChromaStride = mPicture.outputStride / 2;
            mOutputLines[0] = rows * mbLines;
            mOutputLines[1] = mOutputLines[2] = rows * mbLines / 2;
        }
        for (int p = 0; p < 3; ++p) {
            mOutputBuffers[p].reset();
            const int32_t stride = OutputStride(p);
            if (stride <= 0)
                continue;
            mLead[p] = shifted ? (p == 0 ? 16 : 8) : 0;
            const size_t size = mLead[p] + size_t(stride) * size_t(mOutputLines[p] + 1);
            // A 16-byte alignment is asked for when the size is a multiple of 16. For another
            // size, an aligned start and an end right at the guard page could not both hold.
            mOutputBuffers[p] = std::make_unique<CKernelGuardedBuffer>(
                size, mFlushStart ? CKernelGuardedBuffer::Flush::Start : CKernelGuardedBuffer::Flush::End,
                size % 16 == 0 ? 16 : 1);
            // The poison makes bytes the kernel did not write recognisable in the stored output.
            std::memset(mOutputBuffers[p]->Data(), CKernelGuardedBuffer::kPoison, size);
        }
    }
    for (int p = 0; p < 3; ++p)
        mPicture.outputPlanes[p] = mOutputBuffers[p] ? mOutputBuffers[p]->Data() + mLead[p] : nullptr;
    mPicture.outputCropX = mCropX;
    mPicture.outputCropY = mCropY;
}

// DecodeSlice calls this when the next picture begins, so the last picture needs a call of its own
// after its final slice.
void CQVMpeg1SliceKernelAdapter::FinishPicture()
{
    if (mPictureIndex < 0 || !mOutput)
        return;
    for (int p = 0; p < 3; ++p) {
        // Indexed by picture number; a plane without a buffer gets an empty entry.
        mOutputs[p].resize(size_t(mPictureIndex) + 1);
        if (mOutputBuffers[p]) {
            const uint8_t* origin = mOutputBuffers[p]->Data();
            mOutputs[p][size_t(mPictureIndex)].assign(origin,
                                                      origin + size_t(OutputStride(p)) * size_t(mOutputLines[p]));
        }
    }
}

namespace {
int32_t PlaneLines(const MpegPictureSetup& setup, int plane)
{
    // Chroma has half the lines in 4:2:0 (format 1) and full width in 4:4:4 (format 3), so 4:2:2
    // has 16 lines of 8 samples per macroblock.
    return plane == 0 || setup.chromaFormat != 1 ? 16 * setup.mbHeight : 8 * setup.mbHeight;
}
int32_t PlaneWidth(const MpegPictureSetup& setup, int plane)
{
    return plane == 0 || setup.chromaFormat == 3 ? 16 * setup.mbWidth : 8 * setup.mbWidth;
}
}  // namespace

void CQVMpeg1SliceKernelAdapter::PreparePlanes(const MpegPictureSetup& setup)
{
    for (int p = 0; p < 3; ++p) {
        const int32_t pitch = p == 0 ? setup.lumaPitch : setup.chromaPitch;
        // Pitch and width are multiples of 16 for luma, so its plane starts 16-byte aligned.
        const size_t size = size_t(pitch) * size_t(PlaneLines(setup, p)) + size_t(PlaneWidth(setup, p));
        if (!mPlanes[p] || mPlaneSize[p] != size) {
            mPlanes[p] = std::make_unique<CKernelGuardedBuffer>(size, CKernelGuardedBuffer::Flush::End, 1);
            mPlaneSize[p] = size;
        }
        mPicture.planes[p] = mPlanes[p]->Data();
    }
}

// Copies the visible width of each line and skips the rest of the pitch, so host bytes between the
// lines are not overwritten on the way back.
void CQVMpeg1SliceKernelAdapter::CopyPlanes(const MpegPictureSetup& setup, bool intoGuarded)
{
    for (int p = 0; p < 3; ++p) {
        const int32_t pitch = p == 0 ? setup.lumaPitch : setup.chromaPitch;
        const size_t width = size_t(PlaneWidth(setup, p));
        for (int32_t line = 0; line < PlaneLines(setup, p); ++line) {
            uint8_t* host = setup.picturePlanes[p] + size_t(line) * size_t(pitch);
            uint8_t* own = mPlanes[p]->Data() + size_t(line) * size_t(pitch);
            if (intoGuarded)
                std::memcpy(own, host, width);
            else
                std::memcpy(host, own, width);
        }
    }
}

uint32_t CQVMpeg1SliceKernelAdapter::DecodeSlice(const MpegPictureSetup& picture, const MpegSliceCall& slice)
{
    // A row that does not rise, another luma plane or another structure starts a new picture: rows
    // 1, 2, 3, 1 make two.
    const bool newPicture = mPictureIndex < 0 || slice.sliceVerticalPosition <= mLastRow ||
                            picture.picturePlanes[0] != mLastPlane || picture.pictureStructure != mLastStructure;
    if (newPicture) {
        FinishPicture();
        ++mPictureIndex;
        // One bit per macroblock, rounded up to bytes: 35 macroblocks take 5. All bits start
        // clear.
        mMaps.emplace_back(size_t(picture.macroblockLimit + 7) / 8, uint8_t(0));
    }
    mLastRow = slice.sliceVerticalPosition;
    mLastPlane = picture.picturePlanes[0];
    mLastStructure = picture.pictureStructure;

    mModes = {9, picture.qvMpeg1MacroblockModes};
    FillPicture(picture, &mModes, mPicture);
    PrepareOutput(picture);
    // Has to follow FillPicture, which sets the planes to the host's. Copying in first keeps
    // samples of earlier slices, and areas this slice does not touch return unchanged. Reference
    // planes remain the host's.
    if (mGuardedPlanes) {
        PreparePlanes(picture);
        CopyPlanes(picture, true);
    }

    QVMpeg1BitReader reader{slice.data, slice.bitOffset};
    QVMpeg1SliceJob job{};
    job.picture = &mPicture;
    job.reader = &reader;
    job.lumaMap = mMaps.back().data();
    job.blockBuffer = reinterpret_cast<QVMpeg1BlockBuffer*>(mBuffer.Data());
    job.sliceRow = slice.sliceVerticalPosition;
    job.quantiserScale = slice.quantiserScale;
    // This and the result are preset so that a kernel which leaves them unwritten shows up in the
    // record.
    job.firstMbAddress = QVMpeg1SliceRecord::kUntouched;
    job.result = 0xDEADBEEF;
    // Runs on the finished job and before the record is begun, so the record holds the adjusted
    // row and limit.
    if (mAdjust)
        mAdjust(job, mPicture);

    QVMpeg1SliceRecord record;
    record.picture = mPictureIndex;
    record.kind = picture.kind;
    record.sliceRow = job.sliceRow;
    record.mbLimit = mPicture.mbLimit;
    record.bitPositionBefore = reader.bitPosition;
    const int32_t counter = mPicture.decodedMbCount;

    // The kind indexes the entries in constructor order: intra, predicted, bidirectional.
    mEntries[int(picture.kind)](&job);
    if (mGuardedPlanes)
        CopyPlanes(picture, false);

    record.result = job.result;
    record.firstMbAddress = job.firstMbAddress;
    record.bitPositionAfter = reader.bitPosition;
    record.quantiserScaleAfter = job.quantiserScale;
    record.macroblocks = mPicture.decodedMbCount - counter;
    // A malformed result is counted, yet still recorded and returned. The limit checked is the one
    // saved before the call.
    if (!WellFormedResult(job.result, record.mbLimit))
        ++mMalformed;
    mRecords.push_back(record);
    return job.result;
}
