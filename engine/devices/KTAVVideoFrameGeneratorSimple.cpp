/*
 * Fills each picture with a single colour chosen by its time stamp: white around the turn of each
 * second, a slowly moving shade in between. Only shaded pictures advance the shared animation.
 */
#include "engine/devices/KTAVVideoFrameGeneratorSimple.h"

#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoFormat.h"

#include <mutex>

namespace {

const char* const kProducerName = "KTAVVideoFrameGeneratorSimple";

// The animation every generator of the process shares; two sources drawing
// at once each take their own step.
struct Animation {
    std::mutex mutex;
    uint8_t red = 0;
    int32_t inc = 1;
};

Animation& SharedAnimation()
{
    static Animation animation;
    return animation;
}

uint8_t NextRed(uint8_t red, int32_t inc)
{
    return static_cast<uint8_t>((static_cast<int32_t>(red) + inc) % 128);
}

} // namespace

std::shared_ptr<KTAVVideoBuffer> KTAVVideoFrameGeneratorSimple::DrawFrame(const KTAVVideoFormat& format,
                                                                           KTAVTimestamp timestamp,
                                                                           const KTAVUnitPtr& /*owner*/)
{
    // A failed allocation returns before the animation takes a step.
    std::shared_ptr<KTAVVideoBuffer> picture = KTAVVideoBuffer::GetVideoBuffer_RAM(kProducerName, format, 0, false);
    if (!picture)
        return nullptr;
    // The tenth of a second the time stamp falls in; 64 bits, so that no
    // time stamp overflows it.
    const auto tenths = static_cast<int64_t>(static_cast<double>(timestamp.GetMicroseconds()) / 1000000.0 * 10.0);
    // A stamp of 1250000 gives 12 tenths, digit 2, and a shade; 1100000 gives digit 1 and white.
    // Negative stamps never give a positive digit, so they are white.
    const int64_t digit = tenths % 10;
    if (digit >= 2 && digit <= 8) {
        uint8_t red = 0;
        {
            Animation& animation = SharedAnimation();
            std::lock_guard<std::mutex> lock(animation.mutex);
            animation.red = NextRed(animation.red, animation.inc);
            // Turns the step round at both ends: red climbs to 126, falls to 2 and climbs again.
            // It therefore never reaches the wrap at 128, and 128 - red below stays between 2 and
            // 127.
            if ((animation.red & 0xFE) > 125 || animation.red <= 2)
                animation.inc = animation.red < 3 ? 1 : -1;
            red = animation.red;
        }
        picture->FillWithColor(red, static_cast<uint8_t>(128 - red), 32, 255);
    } else {
        picture->FillWithColor(255, 255, 255, 255);
    }
    return picture;
}

void KTAVVideoFrameGeneratorSimple::ResetAnimation()
{
    Animation& animation = SharedAnimation();
    std::lock_guard<std::mutex> lock(animation.mutex);
    animation.red = 0;
    animation.inc = 1;
}
