#include "portable-core/sockets/adapters/ReplicateFrames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "portable-core/sound/SoundLoopsRecords.h"
#include "portable-core/sound/SoundLoopsRunners.h"

namespace {

// Frames [first, first + count) one by one; backwards from the last when asked.
void PlainLoop(char* out, const char* in, int bytes, int copies, Int64 first, Int64 count, bool backwards)
{
    for (Int64 k = 0; k < count; ++k) {
        const Int64 f = backwards ? first + count - 1 - k : first + k;
        char sample[8];
        std::memcpy(sample, in + f * bytes, static_cast<size_t>(bytes));
        char* frame = out + f * bytes * copies;
        for (int c = copies - 1; c >= 0; --c)
            std::memcpy(frame + c * bytes, sample, static_cast<size_t>(bytes));
    }
}

// The kernel's frames of [0, count), at most 2^31 a call; 0 when it took none.
Int64 Kernel(void* out, const void* in, int bytes, int copies, Int64 count, int32_t direction)
{
    if ((bytes != 2 && bytes != 4) || count <= 0 || count > 0x7FFFFFFF)
        return 0;
    SoundLoopsMixContext record{out, in, static_cast<int32_t>(count), copies, direction, bytes, 0};
    SoundLoopsReplicate(&record);
    return std::clamp<Int64>(record.mProcessed, 0, count);
}

} // namespace

Int64 ReplicateFrames(void* destination, const void* source, int bytesPerSample, int copies, const Int64& frames,
                      bool inPlace)
{
    if (!destination || !source || frames <= 0 || copies < 1 || bytesPerSample < 1 || bytesPerSample > 8)
        return 0;
    char* out = static_cast<char*>(destination);
    const char* in = static_cast<const char*>(source);
    if (!inPlace) {
        const Int64 done = Kernel(out, in, bytesPerSample, copies, frames, 0);
        PlainLoop(out, in, bytesPerSample, copies, done, frames - done, false);
        return frames;
    }
    // The tail first, then the whole groups of 8, all from the back.
    const Int64 whole = frames / 8 * 8;
    PlainLoop(out, in, bytesPerSample, copies, whole, frames - whole, true);
    const Int64 done = Kernel(out, in, bytesPerSample, copies, whole, -1);
    // The kernel takes all the groups or none of them.
    if (done == 0)
        PlainLoop(out, in, bytesPerSample, copies, 0, whole, true);
    return frames;
}
