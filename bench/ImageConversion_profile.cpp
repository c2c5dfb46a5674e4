// The profiling program of scripts/profile-image-conversion.sh: runs one
// case of the CPU converter a given number of times, for instruction counts
// (callgrind) and processor counters (perf stat) that show regressions
// without timing noise.
//   image_conversion_profile i420-bgra|chain <frames>
// One frame runs first as a warm-up (it builds the resampling filters);
// the measured frames run inside ProfileRunFrames, the function callgrind is
// told to collect.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ImageConversionChain.h"

template <class Case>
__attribute__((noinline)) bool ProfileRunFrames(Case& c, long frames)
{
    bool converted = true;
    for (long i = 0; i < frames; ++i)
        converted = c.Run() && converted;
    return converted;
}

template <class Case>
int RunCase(long frames)
{
    Case c;
    if (!c.Run() || !ProfileRunFrames(c, frames)) {
        std::fprintf(stderr, "image_conversion_profile: a conversion failed\n");
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s i420-bgra|chain <frames>\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long frames = std::strtol(argv[2], &end, 10);
    if (!end || *end != '\0' || frames < 0) {
        std::fprintf(stderr, "image_conversion_profile: bad frame count %s\n", argv[2]);
        return 2;
    }
    if (std::strcmp(argv[1], "i420-bgra") == 0)
        return RunCase<CI420ToBGRA1080p>(frames);
    if (std::strcmp(argv[1], "chain") == 0)
        return RunCase<CYUY2To720pUYVYChain>(frames);
    std::fprintf(stderr, "image_conversion_profile: no case %s\n", argv[1]);
    return 2;
}
