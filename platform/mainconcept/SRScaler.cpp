/*
 * Scales a picture to another size in the same FourCC by describing both buffers as planes for
 * MCSwscaleScale. It returns 1 on success and 0 for every failure, without telling them apart. The
 * flags and source stride of the latest call stay in atomics for the testing getters.
 */
#include "platform/mainconcept/SRScaler.h"

#include "platform/mainconcept/MCSwscalePicture.h"
#include "platform/mainconcept/testing/SRScalerTesting.h"

#include <atomic>

namespace {

constexpr uint32_t kQualityMask = 0xff;
constexpr uint32_t kInterlacedFlag = 0x100;

std::atomic<uint32_t> gLastFlags{0};
std::atomic<int32_t> gLastSourceStride{0};

} // namespace

int SRScaler(void*, uint32_t sourceFourCC, const uint8_t* source, int32_t sourceStride, int32_t sourceWidth,
             int32_t sourceHeight, uint32_t destinationFourCC, uint8_t* destination, int32_t destinationStride,
             int32_t destinationWidth, int32_t destinationHeight, void*, uint32_t flags, void*, void*)
{
    // Stored before the checks, so calls that are then refused are recorded too.
    gLastFlags.store(flags);
    gLastSourceStride.store(sourceStride);
    // One FourCC on both sides: the scaler does not convert.
    if (sourceFourCC != destinationFourCC || !source || !destination)
        return 0;
    MCSwscalePicture from;
    MCSwscalePicture to;
    // The source is only read; the picture type holds writable pointers.
    if (!MCSwscaleFillPlanes(&from, sourceFourCC, const_cast<uint8_t*>(source), sourceStride, sourceWidth,
                             sourceHeight)
        || !MCSwscaleFillPlanes(&to, destinationFourCC, destination, destinationStride, destinationWidth,
                                destinationHeight))
        return 0;
    // The low byte picks the quality and bit 0x100 the field mode: 0x101 means Best and
    // interlaced. Levels other than 1 and 2 give Fast.
    const uint32_t level = flags & kQualityMask;
    const MCSwscaleQuality quality = level == 1 ? MCSwscaleQuality::Best
        : level == 2                           ? MCSwscaleQuality::Good
                                               : MCSwscaleQuality::Fast;
    return MCSwscaleScale(from, to, quality, (flags & kInterlacedFlag) != 0) == MCSwscaleResult::Ok ? 1 : 0;
}

uint32_t SRScalerTesting_GetLastFlags()
{
    return gLastFlags.load();
}

int32_t SRScalerTesting_GetLastSourceStride()
{
    return gLastSourceStride.load();
}
