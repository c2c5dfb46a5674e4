/*
 * Turns the records of a slice call into the view that the slice core works on. Inputs are copied
 * or pointed to, while outputs such as the bit position, the quantiser scale and the macroblock
 * counter are passed as addresses inside the caller's records, so the core updates them in place.
 * The records, the tables and the block buffer must therefore outlive the view. A false return
 * leaves the view unfilled, and it must not be decoded.
 */
#pragma once

#include "portable-core/decoderkernels/mpeg1video/QVMpeg1Records.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegSliceView.h"

// The steps every QV_MPEG1 kernel takes before its macroblock loop: the row
// check (nothing else is read or written when the row lies beyond the
// picture), the block scale copied into the block buffer, then the slice
// core's view filled from the records. Built into the kernels' dispatching
// sources only, never into their SIMD sources.

// The flags word bits the core reads; the working bit of the filtered
// stages and every bit without a meaning are left out.
constexpr uint32_t kQVMpeg1CoreFlags = QVMPEG1_DC_SHIFT_MASK | QVMPEG1_NONLINEAR_QSCALE | QVMPEG1_ALTERNATE_SCAN |
                                       QVMPEG1_INTRA_VLC_ALT | QVMPEG1_CONCEALMENT_VECTORS | QVMPEG1_FRAME_PICTURE |
                                       QVMPEG1_CHROMA_HALF_WIDTH | QVMPEG1_CHROMA_HALF_HEIGHT |
                                       QVMPEG1_SECOND_FIELD_LINES;
// The masked flags go to the core without any remapping, so the bits on both sides must have the
// same positions; these two checks pin two of them.
static_assert(QVMPEG1_SECOND_FIELD_LINES == MpegSliceFlags::kStructureBottom);
static_assert(QVMPEG1_CHROMA_HALF_HEIGHT == MpegSliceFlags::kChromaHalfHeight);

inline bool QVMpeg1PrepareSliceView(QVMpeg1PictureParams* picture, QVMpeg1BitReader* reader, QVMpeg1SliceJob* job,
                                    MpegSliceView& view)
{
    const uint32_t flags = picture->flags & kQVMpeg1CoreFlags;
    // Rows count from 1, so the row equal to the count is the last valid one: with 30 rows, row 30
    // passes and row 31 is refused. The count depends on the flags as well as on the height, which
    // is why the flags are masked first.
    if (job->sliceRow > MpegSliceRowCount(flags, picture->mbHeight))
        return false;
    QVMpeg1BlockBuffer* buffer = job->blockBuffer;
    // One scale is repeated in four lanes, and the view later points at these lanes instead of the
    // picture's single value.
    for (float& lane : buffer->scaleLanes)
        lane = picture->blockScale;

    for (int c = 0; c < 3; ++c)
        view.planes[c] = picture->planes[c];
    view.lumaPitch = picture->lumaStride;
    view.chromaPitch = picture->chromaStride;
    view.mbWidth = picture->mbWidth;
    view.mbHeight = picture->mbHeight;
    view.macroblockLimit = picture->mbLimit;
    view.flags = flags;
    view.vectorPlanMask = picture->vectorModeWord;
    view.rSizeNibbles = picture->fCodeWord;
    view.macroblockCounter = &picture->decodedMbCount;
    view.weightingMatrices = picture->quantMatrices;
    view.modeIndexBits = picture->mbTypeTable->indexBits;
    view.modeEntries = picture->mbTypeTable->entries;
    view.blockLists[0] = picture->blockLists[0];
    view.blockLists[1] = picture->blockLists[1];
    // The six reference pointers are split into two line sets of three planes: f = 1, c = 2 reads
    // element 5, Cr of the second set. The first index of the view is 0 for forward and 1 for
    // backward.
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 3; ++c) {
            view.referencePlanes[0][f][c] = picture->forwardRef[3 * f + c];
            view.referencePlanes[1][f][c] = picture->backwardRef[3 * f + c];
        }
    for (int c = 0; c < 3; ++c)
        view.windowPlanes[c] = picture->outputPlanes[c];
    view.windowCropX = picture->outputCropX;
    view.windowCropY = picture->outputCropY;
    view.windowPitch = picture->outputStride;
    view.windowChromaPitch = picture->outputChromaStride;
    view.activityThreshold = picture->filterThreshold;
    view.detailRatios = buffer->scaleLanes;

    const QVMpeg1Tables& t = *picture->tables;
    MpegSliceTables& vt = view.tables;
    for (int r = 0; r < 8; ++r)
        vt.idct.rowRounders[r] = t.idctRowRounding[r];
    for (int k = 0; k < 4; ++k)
        vt.idct.columnConstants[k] = t.idctColumnConstants[k];
    // Each row table of 32 values is handed over as four pointers to groups of 8: j = 3 starts at
    // value 24 and covers 24 to 31.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            vt.idct.rowTables[i][j] = t.idctRowTables[i] + 8 * j;
    vt.lumaOverflowThreshold = t.lumaMapThreshold;
    vt.scanTables = t.scanOrders;
    vt.addressIncrementCodes = t.mbIncrementCodes;
    vt.addressIncrementLengths = t.mbIncrementLengths;
    vt.codedBlockPatternCodes = t.codedBlockPatternTable;
    vt.codedBlockPatternLengths = t.codedBlockPatternLengths;
    vt.motionCodes = t.motionCodeTable;
    vt.motionCodeLengths = t.motionCodeLengths;
    vt.coefficientTables[0] = t.coefficientTables[0];
    vt.coefficientTables[1] = t.coefficientTables[1];
    for (int c = 0; c < 3; ++c)
        vt.dcSizeTables[c] = {t.dcSizeTables[c].codeBits, t.dcSizeTables[c].prefixSizes,
                              t.dcSizeTables[c].sizeLengths};
    vt.quantiserScaleTable = t.quantiserScaleTable;

    view.data = reader->data;
    view.bitOffset = reader->bitPosition;
    // The start position is copied, but the way back is the address of the reader's own field.
    view.bitOffsetOut = &reader->bitPosition;
    view.sliceVerticalPosition = job->sliceRow;
    view.quantiserScale = &job->quantiserScale;
    view.firstMacroblockAddress = &job->firstMbAddress;
    view.lumaOverflowMap = job->lumaMap;
    view.coefficients = buffer->coefficients;
    view.prediction = buffer->prediction;
    // Only the luma staging area is passed. The checks in QVMpeg1Records.h keep the Cb and Cr
    // areas 576 and 1152 bytes after it, so one pointer can reach all three.
    view.macroblockScratch = buffer->stagingY;
    return true;
}
