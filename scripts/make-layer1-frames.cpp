// Writes the Layer I fixture streams of the decoder-kernel tests with the
// tests' own frame writer (no encoder at hand makes Layer I): random frames in
// every two-channel mode, or single-channel ones, at changing bit rates.
// Built and run by scripts/make-decoderkernel-fixtures.sh.
//   make-layer1-frames stereo|mono <frames> <seed> <output>
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioLayer1Writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 5 || (std::strcmp(argv[1], "stereo") != 0 && std::strcmp(argv[1], "mono") != 0)) {
        std::fprintf(stderr, "usage: %s stereo|mono <frames> <seed> <output>\n", argv[0]);
        return 2;
    }
    const bool mono = std::strcmp(argv[1], "mono") == 0;
    const int frames = std::atoi(argv[2]);
    CMpegAudioLayer1Writer writer(uint32_t(std::strtoul(argv[3], nullptr, 10)));
    std::ofstream out(argv[4], std::ios::binary);
    for (int i = 0; i < frames; ++i) {
        CMpegAudioLayer1Writer::Settings settings;
        settings.bitRateIndex = 6 + i % 9;
        // Stereo streams walk through joint stereo with every bound, stereo and
        // dual channel; they start with joint stereo frames, since ffmpeg takes
        // a first frame whose mode differs from the next ones for junk.
        settings.mode = mono ? 3 : (i % 6 < 4 ? 1 : i % 6 == 4 ? 0 : 2);
        settings.modeExtension = settings.mode == 1 ? i % 6 : 0;
        const auto bytes = CMpegAudioLayer1Writer::Write(settings, writer.RandomContent(settings));
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return out ? 0 : 1;
}
