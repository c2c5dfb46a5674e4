/*
 * Multiplies in 64 bits, so a negative or too large product gives 0, not a wrapped size.
 */
#include "portable-core/sockets/core/SoundFrameSize.h"

int32_t SoundFrameSize(const CSampleType& sampleType, int channelCount)
{
    const int64_t size = static_cast<int64_t>(sampleType.GetBytesPerSample()) * channelCount;
    return size > 0 && size <= INT32_MAX ? static_cast<int32_t>(size) : 0;
}
