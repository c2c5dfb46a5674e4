/*
 * Lists the MPEG audio frame kernels with the configuration each one decodes to, and finds one by
 * layer, sample format and channel layout. Both accessors read the same constant array: All
 * exposes it whole, for code that walks through every kernel, and Find scans it for a single
 * match. Nothing is copied or built at run time, so the spans and references handed out stay valid
 * for the whole program.
 */
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioKernelTable.h"

#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER1.h"
#include "portable-core/decoderkernels/mpegaudio/MAD_LAYER2.h"

#include <cstdlib>

namespace {

using Format = MpegAudioSampleFormat;
using Layout = MpegAudioChannelLayout;

// Two layers, five sample formats and three channel layouts give the 2 * 5 * 3 = 30 rows, each
// combination once. Each row names its function three times: as text, as the kernel and as the
// entry that takes a pointer to a parameter block, which is the one CMpegAudioHost calls. The
// three must stay in step with each other and with the configuration beside them, because Find
// looks only at the configuration and a mismatched row would run the wrong kernel. The layouts
// don't come in the same order for every format, so a row's position can't be computed from its
// configuration.
const MpegAudioKernelInfo kKernels[30] = {
    {"Layer1DecodeFrameS16Stereo", 1, Format::S16, Layout::Stereo, Layer1DecodeFrameS16Stereo,
     Layer1DecodeFrameS16StereoEntry},
    {"Layer1DecodeFrameS16Mono", 1, Format::S16, Layout::Mono, Layer1DecodeFrameS16Mono, Layer1DecodeFrameS16MonoEntry},
    {"Layer1DecodeFrameS16MonoToStereo", 1, Format::S16, Layout::MonoToStereo, Layer1DecodeFrameS16MonoToStereo,
     Layer1DecodeFrameS16MonoToStereoEntry},
    {"Layer1DecodeFrameS16SwappedMono", 1, Format::S16Swapped, Layout::Mono, Layer1DecodeFrameS16SwappedMono,
     Layer1DecodeFrameS16SwappedMonoEntry},
    {"Layer1DecodeFrameS16SwappedStereo", 1, Format::S16Swapped, Layout::Stereo, Layer1DecodeFrameS16SwappedStereo,
     Layer1DecodeFrameS16SwappedStereoEntry},
    {"Layer1DecodeFrameS16SwappedMonoToStereo", 1, Format::S16Swapped, Layout::MonoToStereo,
     Layer1DecodeFrameS16SwappedMonoToStereo, Layer1DecodeFrameS16SwappedMonoToStereoEntry},
    {"Layer1DecodeFrameF32Mono", 1, Format::F32, Layout::Mono, Layer1DecodeFrameF32Mono, Layer1DecodeFrameF32MonoEntry},
    {"Layer1DecodeFrameF32Stereo", 1, Format::F32, Layout::Stereo, Layer1DecodeFrameF32Stereo,
     Layer1DecodeFrameF32StereoEntry},
    {"Layer1DecodeFrameF32MonoToStereo", 1, Format::F32, Layout::MonoToStereo, Layer1DecodeFrameF32MonoToStereo,
     Layer1DecodeFrameF32MonoToStereoEntry},
    {"Layer1DecodeFrameS32Q24Mono", 1, Format::S32Q24, Layout::Mono, Layer1DecodeFrameS32Q24Mono,
     Layer1DecodeFrameS32Q24MonoEntry},
    {"Layer1DecodeFrameS32Q24Stereo", 1, Format::S32Q24, Layout::Stereo, Layer1DecodeFrameS32Q24Stereo,
     Layer1DecodeFrameS32Q24StereoEntry},
    {"Layer1DecodeFrameS32Q24MonoToStereo", 1, Format::S32Q24, Layout::MonoToStereo,
     Layer1DecodeFrameS32Q24MonoToStereo, Layer1DecodeFrameS32Q24MonoToStereoEntry},
    {"Layer1DecodeFrameS32Q24SwappedMono", 1, Format::S32Q24Swapped, Layout::Mono, Layer1DecodeFrameS32Q24SwappedMono,
     Layer1DecodeFrameS32Q24SwappedMonoEntry},
    {"Layer1DecodeFrameS32Q24SwappedStereo", 1, Format::S32Q24Swapped, Layout::Stereo,
     Layer1DecodeFrameS32Q24SwappedStereo, Layer1DecodeFrameS32Q24SwappedStereoEntry},
    {"Layer1DecodeFrameS32Q24SwappedMonoToStereo", 1, Format::S32Q24Swapped, Layout::MonoToStereo,
     Layer1DecodeFrameS32Q24SwappedMonoToStereo, Layer1DecodeFrameS32Q24SwappedMonoToStereoEntry},
    {"Layer2DecodeFrameS16Stereo", 2, Format::S16, Layout::Stereo, Layer2DecodeFrameS16Stereo,
     Layer2DecodeFrameS16StereoEntry},
    {"Layer2DecodeFrameS16Mono", 2, Format::S16, Layout::Mono, Layer2DecodeFrameS16Mono, Layer2DecodeFrameS16MonoEntry},
    {"Layer2DecodeFrameS16MonoToStereo", 2, Format::S16, Layout::MonoToStereo, Layer2DecodeFrameS16MonoToStereo,
     Layer2DecodeFrameS16MonoToStereoEntry},
    {"Layer2DecodeFrameS16SwappedMono", 2, Format::S16Swapped, Layout::Mono, Layer2DecodeFrameS16SwappedMono,
     Layer2DecodeFrameS16SwappedMonoEntry},
    {"Layer2DecodeFrameS16SwappedStereo", 2, Format::S16Swapped, Layout::Stereo, Layer2DecodeFrameS16SwappedStereo,
     Layer2DecodeFrameS16SwappedStereoEntry},
    {"Layer2DecodeFrameS16SwappedMonoToStereo", 2, Format::S16Swapped, Layout::MonoToStereo,
     Layer2DecodeFrameS16SwappedMonoToStereo, Layer2DecodeFrameS16SwappedMonoToStereoEntry},
    {"Layer2DecodeFrameF32Mono", 2, Format::F32, Layout::Mono, Layer2DecodeFrameF32Mono, Layer2DecodeFrameF32MonoEntry},
    {"Layer2DecodeFrameF32Stereo", 2, Format::F32, Layout::Stereo, Layer2DecodeFrameF32Stereo,
     Layer2DecodeFrameF32StereoEntry},
    {"Layer2DecodeFrameF32MonoToStereo", 2, Format::F32, Layout::MonoToStereo, Layer2DecodeFrameF32MonoToStereo,
     Layer2DecodeFrameF32MonoToStereoEntry},
    {"Layer2DecodeFrameS32Q24Mono", 2, Format::S32Q24, Layout::Mono, Layer2DecodeFrameS32Q24Mono,
     Layer2DecodeFrameS32Q24MonoEntry},
    {"Layer2DecodeFrameS32Q24Stereo", 2, Format::S32Q24, Layout::Stereo, Layer2DecodeFrameS32Q24Stereo,
     Layer2DecodeFrameS32Q24StereoEntry},
    {"Layer2DecodeFrameS32Q24MonoToStereo", 2, Format::S32Q24, Layout::MonoToStereo,
     Layer2DecodeFrameS32Q24MonoToStereo, Layer2DecodeFrameS32Q24MonoToStereoEntry},
    {"Layer2DecodeFrameS32Q24SwappedMono", 2, Format::S32Q24Swapped, Layout::Mono, Layer2DecodeFrameS32Q24SwappedMono,
     Layer2DecodeFrameS32Q24SwappedMonoEntry},
    {"Layer2DecodeFrameS32Q24SwappedStereo", 2, Format::S32Q24Swapped, Layout::Stereo,
     Layer2DecodeFrameS32Q24SwappedStereo, Layer2DecodeFrameS32Q24SwappedStereoEntry},
    {"Layer2DecodeFrameS32Q24SwappedMonoToStereo", 2, Format::S32Q24Swapped, Layout::MonoToStereo,
     Layer2DecodeFrameS32Q24SwappedMonoToStereo, Layer2DecodeFrameS32Q24SwappedMonoToStereoEntry},
};

} // namespace

// The span points straight at the array, so its element addresses equal those of the references
// Find returns, and an info from one can be compared by address with an info from the other.
std::span<const MpegAudioKernelInfo> CMpegAudioKernelTable::All() { return kKernels; }

// The layer is the number 1 or 2, not the header's layer code; CMpegAudioFrameHeader::Layer
// converts it, code 3 to 1 and code 2 to 2. A header that hasn't passed IsValid may give 3 or 4,
// which matches no row.
const MpegAudioKernelInfo& CMpegAudioKernelTable::Find(int layer, MpegAudioSampleFormat format,
                                                       MpegAudioChannelLayout layout)
{
    // A linear search is enough for 30 rows, and since no configuration occurs twice, the order of
    // the rows doesn't affect the result.
    for (const MpegAudioKernelInfo& info : kKernels)
        if (info.layer == layer && info.format == format && info.layout == layout)
            return info;
    // The reference return type leaves no way to report a miss. Unlike an assert, the abort also
    // stops builds that define NDEBUG.
    std::abort();  // every layer has every configuration
}
