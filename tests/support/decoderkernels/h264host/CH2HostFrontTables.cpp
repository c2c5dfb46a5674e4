/*
 * Copies the shared decode tables and changes one entry: I_PCM also carries the residual and
 * Intra16x16 marks, with prediction mode 2.
 */
#include "tests/support/decoderkernels/h264host/CH2HostFrontTables.h"

#include "portable-core/decoderkernels/h264common/H2MbTypeInfo.h"

CH2HostFrontTables::CH2HostFrontTables() : mTables(mShared.Tables())
{
    mTables.mMbTypeInfo[kH2InfoIndexIPcm] = PcmEntry();
}

uint32_t CH2HostFrontTables::PcmEntry()
{
    return CH2HostDecodeTables::MbTypeInfo(kH2InfoIndexIPcm) | kH2MbResidual | kH2MbIntra16x16Mark |
           (2u << kH2MbIntra16x16PredModeShift);
}
