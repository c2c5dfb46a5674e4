/*
 * Turns an algorithm number into its display name and asserts on a number that has none.
 */
#include "engine/processing/GetVideoScalerAlgorithmName.h"

#include "portable-core/base/KTAVAssertionFailed.h"

std::string GetVideoScalerAlgorithmName(int32_t algorithm)
{
    static const char* const kNames[] = {"MainConcept UCC", "MainConcept SRScaler", "Velmora (Vadrex)", "Intel VPP"};
    // As unsigned, -1 becomes 4294967295, so one comparison rejects both ends.
    if (static_cast<uint32_t>(algorithm) < 4)
        return kNames[algorithm];
    KTAVAssertionFailed();
    return "(Unknown)";
}
