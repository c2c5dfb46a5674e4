#pragma once

#include "portable-core/decoderkernels/mpegaudio/MpegAudioRecords.h"

#include <span>

// One of the 30 frame kernels with its configuration.
struct MpegAudioKernelInfo {
    const char* name;
    int layer;  // 1 or 2
    MpegAudioSampleFormat format;
    MpegAudioChannelLayout layout;
    MpegAudioFrameKernel kernel;
    MpegAudioFrameEntry entry;
};

// The kernels of both units in the order the units define them.
class CMpegAudioKernelTable {
public:
    static std::span<const MpegAudioKernelInfo> All();
    static const MpegAudioKernelInfo& Find(int layer, MpegAudioSampleFormat format, MpegAudioChannelLayout layout);
};
