#pragma once

#include "portable-core/decoderkernels/mpegaudio/MpegAudioRecords.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioKernelTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The caller the MPEG audio kernels assume: finds frames, parses and checks
// their headers, steps over the CRC, picks the kernel by layer and mode,
// decodes each frame from a copy that holds the largest payload plus four
// bytes (so that no kernel reads past it) and checks the bit offset written
// back against the frame length. A refused or damaged frame gives silence
// and clears the filter bank's memory. Gains are 1.0.
class CMpegAudioHost {
public:
    struct Options {
        MpegAudioSampleFormat format = MpegAudioSampleFormat::F32;
        bool monoToStereo = false;  // single-channel frames through the MonoToStereo kernels
    };
    enum class Outcome { Decoded, Refused, Damaged };
    struct Frame {
        size_t offset = 0;  // of the header in the stream
        size_t bytes = 0;   // up to the next frame
        MpegAudioHeader header{};
    };

    explicit CMpegAudioHost(const MpegAudioTables& tables, Options options);
    CMpegAudioHost(const CMpegAudioHost&) = delete;
    CMpegAudioHost& operator=(const CMpegAudioHost&) = delete;

    // The first valid header at or after from whose whole frame lies inside
    // the stream.
    static bool FindFrame(std::span<const uint8_t> stream, size_t from, Frame& frame);

    // The kernel for the frame's layer and mode in the host's format.
    const MpegAudioKernelInfo& KernelFor(const MpegAudioHeader& header) const;
    // Bytes of PCM the frame decodes to.
    size_t OutputBytes(const MpegAudioHeader& header) const;

    // Decodes one frame (its bytes from the header on) through a copy in
    // copy, which holds CopyBytes(header) bytes, into output (16-byte
    // aligned, OutputBytes(header) bytes).
    Outcome DecodeFrame(std::span<const uint8_t> frameBytes, const MpegAudioHeader& header, uint8_t* copy,
                        void* output);
    // Every frame of the stream in turn; returns the PCM and, when asked, the
    // outcome of each frame.
    std::vector<uint8_t> DecodeStream(std::span<const uint8_t> stream, std::vector<Outcome>* outcomes = nullptr);

    // Clears the rings and sets the ring positions to 0.
    void ResetSynthesis();
    MpegAudioFrameContext& Context() { return mContext; }
    MpegAudioWork& Work() { return *mWork; }

private:
    struct alignas(16) OutputBlock {
        uint8_t bytes[9216];  // the largest frame: Layer II, 32-bit, two channels
    };

    Options mOptions;
    MpegAudioHeader mHeader{};
    std::unique_ptr<MpegAudioWork> mWork;
    std::unique_ptr<OutputBlock> mOutput;
    MpegAudioFrameContext mContext{};
};
