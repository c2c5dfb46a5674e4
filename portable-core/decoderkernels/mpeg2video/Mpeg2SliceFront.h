/*
 * Translates the caller's MPEG-2 records into the flat MpegSliceView that the shared slice core
 * works from. Planes, tables and scratch areas are passed as pointers, not copied, so the context,
 * its tables, the cursor, the params and the work buffer must all stay alive while the view is in
 * use. The view also holds addresses inside those records, which is how the macroblock counter,
 * bit position, quantiser scale and first macroblock address get back to the caller.
 */
#pragma once

#include "portable-core/decoderkernels/mpeg2video/Mpeg2Records.h"
#include "portable-core/decoderkernels/mpegvideocommon/MpegSliceView.h"

// The steps every MPEG-2 slice kernel takes before its macroblock loop: the
// row check (nothing else is read or written when the row lies beyond the
// picture), the detail ratio copied into the work buffer, then the slice
// core's view filled from the records. Built into the kernels' dispatching
// sources only, never into their SIMD sources.
inline bool Mpeg2PrepareSliceView(Mpeg2PictureContext* context, KernelBitCursor* cursor, Mpeg2SliceParams* params,
                                  MpegSliceView& view)
{
    const uint32_t flags = uint32_t(context->pictureFlags);
    // Positions count from 1, so the last row equals the row count and still passes: with a count
    // of 30, row 30 goes on and row 31 returns false. On false the view is left unfilled and must
    // not be used.
    if (params->sliceVerticalPosition > MpegSliceRowCount(flags, context->mbHeight))
        return false;
    Mpeg2SliceWork* work = params->workBuffer;
    // Repeats the one ratio in all four lanes of the 16-byte aligned array, so that it can be
    // loaded as a single vector.
    for (float& lane : work->detailRatios)
        lane = context->detailRatio;

    for (int c = 0; c < 3; ++c)
        view.planes[c] = context->picturePlanes[c];
    view.lumaPitch = context->lumaPitch;
    view.chromaPitch = context->chromaPitch;
    view.mbWidth = context->mbWidth;
    view.mbHeight = context->mbHeight;
    view.macroblockLimit = context->macroblockLimit;
    view.flags = flags;
    view.vectorPlanMask = context->vectorPlanMask;
    view.rSizeNibbles = context->rSizeNibbles;
    view.macroblockCounter = &context->macroblockCounter;
    view.weightingMatrices = context->weightingMatrices;
    view.modeIndexBits = context->macroblockModeTable->indexBits;
    view.modeEntries = context->macroblockModeTable->entries;
    view.blockLists[0] = context->blockLists[0];
    view.blockLists[1] = context->blockLists[1];
    for (int d = 0; d < 2; ++d)
        for (int f = 0; f < 2; ++f)
            for (int c = 0; c < 3; ++c)
                view.referencePlanes[d][f][c] = context->referencePlanes[d][f][c];
    for (int c = 0; c < 3; ++c)
        view.windowPlanes[c] = context->windowPlanes[c];
    view.windowCropX = context->windowCropX;
    view.windowCropY = context->windowCropY;
    view.windowPitch = context->windowPitch;
    view.windowChromaPitch = context->windowChromaPitch;
    view.activityThreshold = context->activityThreshold;
    view.detailRatios = work->detailRatios;

    const Mpeg2DecodeTables& t = *context->tables;
    MpegSliceTables& vt = view.tables;
    const IdctConstants& idct = t.idctConstants;
    // These are pointers to rows inside the caller's tables, whose 16-byte alignment the aligned
    // vector loads depend on.
    for (int r = 0; r < 8; ++r)
        vt.idct.rowRounders[r] = idct.rowRounders[r];
    vt.idct.columnConstants[0] = idct.tan1;
    vt.idct.columnConstants[1] = idct.tan2;
    vt.idct.columnConstants[2] = idct.tan3MinusOne;
    vt.idct.columnConstants[3] = idct.cos4MinusOne;
    for (int i = 0; i < 4; ++i) {
        vt.idct.rowTables[i][0] = idct.rowTables[i].evenDirect;
        vt.idct.rowTables[i][1] = idct.rowTables[i].evenSwapped;
        vt.idct.rowTables[i][2] = idct.rowTables[i].oddDirect;
        vt.idct.rowTables[i][3] = idct.rowTables[i].oddSwapped;
    }
    vt.lumaOverflowThreshold = t.lumaOverflowThreshold;
    vt.scanTables = t.scanTables;
    vt.addressIncrementCodes = t.addressIncrementCodes;
    vt.addressIncrementLengths = t.addressIncrementLengths;
    vt.codedBlockPatternCodes = t.codedBlockPatternCodes;
    vt.codedBlockPatternLengths = t.codedBlockPatternLengths;
    vt.motionCodes = t.motionCodes;
    vt.motionCodeLengths = t.motionCodeLengths;
    vt.coefficientTables[0] = t.coefficientTables[0];
    vt.coefficientTables[1] = t.coefficientTables[1];
    for (int c = 0; c < 3; ++c)
        vt.dcSizeTables[c] = {t.dcSizeTables[c].codeWidth, t.dcSizeTables[c].sizeByPrefix,
                              t.dcSizeTables[c].codeLengthBySize};
    vt.quantiserScaleTable = t.quantiserScaleTable;

    view.data = cursor->data;
    // The start position is copied while the write-back goes through a pointer, so the core can
    // advance its own copy and leave the cursor untouched unless the slice ends cleanly.
    view.bitOffset = cursor->bitOffset;
    view.bitOffsetOut = &cursor->bitOffset;
    view.sliceVerticalPosition = params->sliceVerticalPosition;
    view.quantiserScale = &params->quantiserScale;
    view.firstMacroblockAddress = &params->firstMacroblockAddress;
    view.lumaOverflowMap = params->lumaOverflowMap;
    view.coefficients = work->coefficients;
    view.prediction = work->prediction;
    // Flattens the three 576-byte planes into one pointer: luma starts at byte 0, Cb at 576 and Cr
    // at 1152.
    view.macroblockScratch = &work->macroblockScratch[0][0];
    return true;
}
