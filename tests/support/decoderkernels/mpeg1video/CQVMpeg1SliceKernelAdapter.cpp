#include "tests/support/decoderkernels/mpeg1video/CQVMpeg1SliceKernelAdapter.h"

#include "tests/support/decoderkernels/mpegvideohost/MpegDecodeTableSet.h"

CQVMpeg1SliceKernelAdapter::CQVMpeg1SliceKernelAdapter(QVMpeg1Entry intra, QVMpeg1Entry predicted,
                                                       QVMpeg1Entry bidirectional)
    : mEntries{intra, predicted, bidirectional},
      mBuffer(sizeof(QVMpeg1BlockBuffer), CKernelGuardedBuffer::Flush::End, 16)
{
}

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

void CQVMpeg1SliceKernelAdapter::FillPicture(const MpegPictureSetup& s, const QVMpeg1VlcTable* modes,
                                             QVMpeg1PictureParams& p)
{
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 3; ++c) {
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

bool CQVMpeg1SliceKernelAdapter::WellFormedResult(uint32_t result, int32_t mbLimit)
{
    if (result == QVMPEG1_RESULT_NOTHING_DECODED ||
        result == (QVMPEG1_RESULT_NOTHING_DECODED | QVMPEG1_RESULT_START_CODE))
        return true;
    if (result & QVMPEG1_RESULT_NOTHING_DECODED)
        return false;
    return (result & ~QVMPEG1_RESULT_START_CODE) <= uint32_t(mbLimit);
}

uint32_t CQVMpeg1SliceKernelAdapter::DecodeSlice(const MpegPictureSetup& picture, const MpegSliceCall& slice)
{
    const bool newPicture = mPictureIndex < 0 || slice.sliceVerticalPosition <= mLastRow ||
                            picture.picturePlanes[0] != mLastPlane || picture.pictureStructure != mLastStructure;
    if (newPicture) {
        ++mPictureIndex;
        mMaps.emplace_back(size_t(picture.macroblockLimit + 7) / 8, uint8_t(0));
    }
    mLastRow = slice.sliceVerticalPosition;
    mLastPlane = picture.picturePlanes[0];
    mLastStructure = picture.pictureStructure;

    mModes = {9, picture.qvMpeg1MacroblockModes};
    FillPicture(picture, &mModes, mPicture);

    QVMpeg1BitReader reader{slice.data, slice.bitOffset};
    QVMpeg1SliceJob job{};
    job.picture = &mPicture;
    job.reader = &reader;
    job.lumaMap = mMaps.back().data();
    job.blockBuffer = reinterpret_cast<QVMpeg1BlockBuffer*>(mBuffer.Data());
    job.sliceRow = slice.sliceVerticalPosition;
    job.quantiserScale = slice.quantiserScale;
    job.firstMbAddress = QVMpeg1SliceRecord::kUntouched;
    job.result = 0xDEADBEEF;
    if (mAdjust)
        mAdjust(job, mPicture);

    QVMpeg1SliceRecord record;
    record.picture = mPictureIndex;
    record.kind = picture.kind;
    record.sliceRow = job.sliceRow;
    record.mbLimit = mPicture.mbLimit;
    record.bitPositionBefore = reader.bitPosition;
    const int32_t counter = mPicture.decodedMbCount;

    mEntries[int(picture.kind)](&job);

    record.result = job.result;
    record.firstMbAddress = job.firstMbAddress;
    record.bitPositionAfter = reader.bitPosition;
    record.quantiserScaleAfter = job.quantiserScale;
    record.macroblocks = mPicture.decodedMbCount - counter;
    if (!WellFormedResult(job.result, record.mbLimit))
        ++mMalformed;
    mRecords.push_back(record);
    return job.result;
}
