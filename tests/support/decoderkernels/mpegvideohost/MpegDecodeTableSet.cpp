/*
 * Gathers the generated lookup tables into one heap-allocated set on the first call and returns
 * the same set afterwards.
 */
#include "tests/support/decoderkernels/mpegvideohost/MpegDecodeTableSet.h"

namespace L = MpegVideoLookupTables;

const MpegDecodeTableSet& MpegDecodeTableSet::Get()
{
    // Initialisation of a function-local static runs once even when threads race here. The set is
    // never deleted, so pointers into it stay valid until the process ends.
    static const MpegDecodeTableSet* const set = [] {
        auto* s = new MpegDecodeTableSet();
        s->idctConstants = L::IdctConstants();
        for (int16_t& t : s->lumaOverflowThreshold)
            t = 255;
        s->scanTables = L::ScanTables();
        s->addressIncrementCodes = L::AddressIncrementCodes();
        s->addressIncrementLengths = L::AddressIncrementLengths();
        s->codedBlockPatternCodes = L::CodedBlockPatternCodes();
        s->codedBlockPatternLengths = L::CodedBlockPatternLengths();
        s->motionCodes = L::MotionCodes();
        s->motionCodeLengths = L::MotionCodeLengths();
        s->coefficientTables[0] = L::CoefficientTable(0);
        s->coefficientTables[1] = L::CoefficientTable(1);
        s->dcSizeTables[0] = L::DcSizeTable(false);
        s->dcSizeTables[1] = L::DcSizeTable(true);
        // Cb and Cr use the same table, stored twice so that the component number can index the
        // array directly.
        s->dcSizeTables[2] = L::DcSizeTable(true);
        s->quantiserScaleTable = L::QuantiserScaleTable();
        return s;
    }();
    return *set;
}
