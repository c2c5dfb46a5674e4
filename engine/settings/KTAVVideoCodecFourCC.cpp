#include "engine/settings/KTAVVideoCodecFourCC.h"

#include "portable-core/base/KTAVAssertionFailed.h"

KTAVFourCC KTAVGetVideoCodecFourCC(KTAVVideoCompression compression)
{
    switch (compression) {
    case KTAVVideoCompression::H264:
        return KTAVMakeFourCC("H264");
    case KTAVVideoCompression::HEVC:
        return KTAVMakeFourCC("HEVC");
    case KTAVVideoCompression::Auto:
        KTAVAssertionFailed();
        return KTAVMakeFourCC("H264");
    default:
        KTAVAssertionFailed();
        return 0;
    }
}
