#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/containers/MP4TrackMux.h"
#include "engine/core/KTAVResult.h"

// Assembles MP4 files the way this system's writer lays them out, from the
// media fixtures: 'ftyp', 'wide', an 'mdat' of length-prefixed samples
// (video and AAC interleaved by time, each chunk one run of one track), and a
// 'moov' from BuildMoovAtom whose tables TrimAtomSizes writes.
class CTestMP4Assembler {
public:
    struct Options {
        std::string video;     // an Annex B .264 or .265 fixture, or empty
        bool hevc = false;
        std::string audio;     // an ADTS fixture, or empty
        int repeat = 1;        // the streams are written this many times over
        // Leaves a hole of this many bytes (sparse) inside the 'mdat' after the
        // first half of the samples; from 4 GiB on the 'mdat' is 64-bit and
        // the offsets 'co64'.
        uint64_t holeBytes = 0;
    };

    struct Written {
        uint64_t videoFrames = 0;
        uint64_t audioFrames = 0;
        double videoDuration = 0;  // seconds
        double audioDuration = 0;
        int64_t frameDuration = 0;  // microseconds
        std::vector<uint64_t> videoOffsets;  // of each picture
        std::vector<uint32_t> videoSizes;
        std::vector<uint32_t> syncSamples;   // 1-based
        int64_t moovPosition = -1;
    };

    // Throws std::runtime_error when a fixture cannot be read or a step fails.
    static Written Assemble(const std::string& path, const Options& options);

    // The access units of an Annex B fixture (H.264 or HEVC), each as its
    // NAL units without start codes, and the frame duration in 90 kHz ticks.
    static std::vector<std::vector<std::vector<uint8_t>>> AccessUnits(const std::string& path, bool hevc,
                                                                       double* frameDuration90k = nullptr);
    // The whole ADTS frames (headers included) of an AAC fixture.
    static std::vector<std::vector<uint8_t>> AdtsFrames(const std::string& path);
};
