/*
 * Carries engine error codes through the frame library's unsigned results and back, and puts
 * engine codes into words. The upper 16 bits mark a value as the engine's and the lower 16 hold
 * the negated code, so -5 travels as 0x8BFC0005 and returns as -5.
 */
#include "engine/frames/KTAVFrameResults.h"

#include <algorithm>

KTAVResult KTAVResultFromAFResult(uint32_t af)
{
    if (af == 0)
        return KTAVResult(KTAVResult::Ok);
    if ((af & 0xFFFF0000u) == kAFResultEngineFacility)
        return KTAVResult(-static_cast<int32_t>(af & 0xFFFFu));
    return KTAVResult(KTAVResult::ErrUnknown, "AFResult %08X", af);
}

uint32_t AFResultFromKTAVResult(const KTAVResult& result)
{
    if (result.Succeeded())
        return 0;
    const int32_t code = result.GetCode();
    if (code >= 0)
        return 0;
    // Widened to 64 bits first, since negating the lowest int32_t would overflow. Codes beyond the
    // 16 bits are clamped: -70000 comes back as -65535.
    const int64_t magnitude = std::min<int64_t>(-static_cast<int64_t>(code), 0xFFFF);
    return kAFResultEngineFacility | static_cast<uint32_t>(magnitude);
}

const char* KTAVResultDescription(const KTAVResult& result)
{
    if (result.Succeeded())
        return "Ok";
    // Codes -1 down to -14.
    static const char* const kTexts[] = {
        "General failure", "Null pointer",     "Can't instantiate desired unit", "Cast operation failed",
        "Not initialized", "Out of memory",    "Invalid state",                  "Invalid parameter",
        "Invalid format",  "Encoder error",    "Video scaler error",             "No data",
        "Not found",       "Conversion failed",
    };
    const int32_t code = result.GetCode();
    // Code -1 picks entry 0 and -14 entry 13, so these bounds must change together with the table.
    if (code >= -14 && code <= -1)
        return kTexts[-code - 1];
    return "Unknown";
}
