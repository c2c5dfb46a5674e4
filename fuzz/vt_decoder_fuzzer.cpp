// Feeds arbitrary bytes, as an H.264 and as an HEVC access unit, through the
// VideoToolbox decoder's NAL walk and sample building, then through a
// scripted decompression session. Every unit must lie inside the input, the
// sample must never outgrow it and its lengths must walk it exactly; the
// input sits in a buffer of its own size so any read past it is caught.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/codecs/KTAVVideoDecoderVideoToolbox.h"
#include "platform/coremedia/CMBlockBuffer.h"
#include "platform/coremedia/CMFormatDescription.h"
#include "platform/coremedia/CMSampleBuffer.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/videotoolbox/VTDecompressionSession.h"
#include "platform/videotoolbox/testing/VideoToolboxTesting.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

VTDecompressionSessionRef MakeSession(CMVideoCodecType codec)
{
    const uint8_t vps[] = {0x40, 0x01, 0x0C}, sps[] = {0x42, 0x01, 0x01}, pps[] = {0x44, 0x01, 0xC1};
    const uint8_t avcSps[] = {0x67, 0x42, 0xC0, 0x1E}, avcPps[] = {0x68, 0xCE, 0x3C, 0x80};
    CMFormatDescriptionRef description = nullptr;
    if (codec == 0x68766331) {
        const uint8_t* sets[] = {vps, sps, pps};
        const size_t sizes[] = {3, 3, 3};
        CMVideoFormatDescriptionCreateFromHEVCParameterSets(nullptr, 3, sets, sizes, 4, nullptr, &description);
    } else {
        const uint8_t* sets[] = {avcSps, avcPps};
        const size_t sizes[] = {4, 4};
        CMVideoFormatDescriptionCreateFromH264ParameterSets(nullptr, 2, sets, sizes, 4, &description);
    }
    VTDecompressionSessionRef session = nullptr;
    VTDecompressionSessionCreate(nullptr, description, nullptr, nullptr, nullptr, &session);
    CFRelease(description);
    return session;
}

void Run(KTAVFourCC codec, const uint8_t* data, size_t size, VTDecompressionSessionRef session)
{
    KTAVVideoDecoderVideoToolbox::EnumerateNalUnits(codec, data, size,
                                                    [&](const uint8_t* unit, size_t length, int type, bool*) {
                                                        Check(unit >= data && unit + length <= data + size);
                                                        Check(length > 0 && type >= 0 && type < 64);
                                                    });
    auto* sample = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    size_t written = 0;
    KTAVVideoDecoderVideoToolbox::BuildSample(codec, data, size, sample, size, &written);
    Check(written <= size);
    size_t at = 0;
    while (at < written) {
        Check(written - at >= 4);
        const size_t length = static_cast<size_t>(sample[at]) << 24 | static_cast<size_t>(sample[at + 1]) << 16 |
                              static_cast<size_t>(sample[at + 2]) << 8 | sample[at + 3];
        Check(length <= written - at - 4);
        at += 4 + length;
    }

    // The sample through a scripted session, as the unit submits it.
    CMBlockBufferRef block = nullptr;
    if (CMBlockBufferCreateWithMemoryBlock(nullptr, sample, size > 0 ? size : 1, nullptr, nullptr, 0, written, 0,
                                           &block) != kCMBlockBufferNoErr) {
        std::free(sample);
        return;
    }
    const CMSampleTimingInfo timing{CMTimeMake(16683, 1000000), kCMTimeInvalid, CMTimeMake(0, 1000000)};
    CMSampleBufferRef buffer = nullptr;
    CMSampleBufferCreate(nullptr, block, true, nullptr, nullptr, nullptr, 1, 1, &timing, 0, nullptr, &buffer);
    CFRelease(block);
    if (buffer == nullptr)
        return;
    VTDecompressionSessionDecodeFrameWithOutputHandler(session, buffer, 9, nullptr,
                                                       [](OSStatus, VTDecodeInfoFlags, CVImageBufferRef, CMTime,
                                                          CMTime) {});
    CFRelease(buffer);
    VTDecompressionSessionWaitForAsynchronousFrames(session);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sScripted = [] {
        VTTestingSetBackend(VTTestingBackend::Scripted);
        return true;
    }();
    (void)sScripted;
    // Fresh sessions per input: the scripted backend keeps a record of every
    // sample its current session decoded, which would otherwise grow for the
    // whole run.
    std::vector<uint8_t> copy(data, data + size);
    copy.shrink_to_fit();
    for (const auto& [fourCC, codec] : {std::pair{KTAVMakeFourCC("H264"), CMVideoCodecType{0x61766331}},
                                        std::pair{KTAVMakeFourCC("H265"), CMVideoCodecType{0x68766331}}}) {
        VTDecompressionSessionRef session = MakeSession(codec);
        if (session == nullptr)
            continue;
        Run(fourCC, copy.data(), copy.size(), session);
        VTDecompressionSessionInvalidate(session);
        CFRelease(session);
    }
    return 0;
}
