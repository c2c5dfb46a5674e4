// Feeds arbitrary byte streams through the test host into every MPEG audio
// frame kernel. Each frame the host finds is copied into a buffer that ends at
// a PROT_NONE page and holds the largest payload plus four bytes; each kernel
// writes into a buffer of exactly its frame size that ends at a PROT_NONE
// page, and keeps its own context from frame to frame. A kernel may only
// answer with its output or null; a refused frame leaves cursor and output as
// they were; the scalar and SSSE3 synthesis must agree (first two frames).

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioFrameHeader.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioHost.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioKernelTable.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioStandardTables.h"

namespace {

constexpr int kMaxFrames = 4;  // enough for the rings to carry state; keeps each input quick

size_t FrameOutputBytes(const MpegAudioKernelInfo& kernel)
{
    return size_t(MpegAudioSlotBytes(kernel.format, kernel.layout)) * (kernel.layer == 1 ? 12 : 36);
}

// One kernel's stream state: header, context, work record, output buffer.
struct KernelStream {
    MpegAudioHeader header{};
    std::unique_ptr<MpegAudioWork> work = std::make_unique<MpegAudioWork>();
    MpegAudioFrameContext context{};
    std::unique_ptr<CKernelGuardedBuffer> output;

    void Reset()
    {
        *work = {};
        for (auto& lanes : work->gains)
            for (float& gain : lanes)
                gain = 1.0f;
        context = {&header, nullptr, {0, 0}, &CMpegAudioStandardTables::Shared().Tables(), work.get()};
    }
};

struct Buffers {
    std::array<KernelStream, 30> streams;
    std::unique_ptr<CKernelGuardedBuffer> copy[2];  // by layer
    std::unique_ptr<CKernelGuardedBuffer> scalarOutput;
    std::unique_ptr<MpegAudioWork> scalarWork = std::make_unique<MpegAudioWork>();

    Buffers()
    {
        const auto kernels = CMpegAudioKernelTable::All();
        for (size_t i = 0; i < kernels.size(); ++i)
            streams[i].output =
                std::make_unique<CKernelGuardedBuffer>(FrameOutputBytes(kernels[i]), CKernelGuardedBuffer::Flush::End);
        MpegAudioHeader header{};
        for (int layer = 1; layer <= 2; ++layer) {
            header.layerCode = 4 - layer;
            copy[layer - 1] = std::make_unique<CKernelGuardedBuffer>(CMpegAudioFrameHeader::CopyBytes(header),
                                                                     CKernelGuardedBuffer::Flush::End, 1);
        }
        scalarOutput = std::make_unique<CKernelGuardedBuffer>(9216);
    }
};

bool Untouched(const CKernelGuardedBuffer& buffer)
{
    for (uint8_t byte : buffer.Bytes())
        if (byte != CKernelGuardedBuffer::kPoison)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Buffers buffers;
    const auto kernels = CMpegAudioKernelTable::All();
    for (KernelStream& stream : buffers.streams)
        stream.Reset();

    const std::span<const uint8_t> input(data, size);
    CMpegAudioHost::Frame frame;
    int frames = 0;
    for (size_t from = 0; frames < kMaxFrames && CMpegAudioHost::FindFrame(input, from, frame);
         from = frame.offset + frame.bytes, ++frames) {
        const int layer = CMpegAudioFrameHeader::Layer(frame.header);
        CKernelGuardedBuffer& copy = *buffers.copy[layer - 1];
        std::memset(copy.Data(), 0, copy.Size());
        std::memcpy(copy.Data(), data + frame.offset, std::min(frame.bytes, copy.Size()));
        const int32_t start = int32_t(CMpegAudioFrameHeader::HeaderBytes(frame.header) * 8);

        for (size_t k = 0; k < kernels.size(); ++k) {
            const MpegAudioKernelInfo& kernel = kernels[k];
            KernelStream& stream = buffers.streams[k];
            stream.header = frame.header;
            CKernelGuardedBuffer& output = *stream.output;
            std::memset(output.Data(), CKernelGuardedBuffer::kPoison, output.Size());

            // The scalar synthesis from the same state, for the F32 kernels.
            const bool compare = frames < 2 && kernel.format == MpegAudioSampleFormat::F32 &&
                                 (NoxCpuInfo.featureFlags & NoxCpuSSSE3);
            int32_t scalarPositions[2] = {stream.context.ringPositions[0], stream.context.ringPositions[1]};
            bool scalarResult = false;
            if (compare) {
                *buffers.scalarWork = *stream.work;
                MpegAudioFrameContext scalarContext = stream.context;
                scalarContext.work = buffers.scalarWork.get();
                KernelBitCursor cursor{copy.Data(), start};
                {
                    CNoxCpuFeatureOverride scalarOnly(0);
                    scalarResult = kernel.kernel(&scalarContext, &cursor, buffers.scalarOutput->Data());
                }
                std::memcpy(scalarPositions, scalarContext.ringPositions, sizeof scalarPositions);
            }

            KernelBitCursor cursor{copy.Data(), start};
            MpegAudioFrameParams params{&stream.context, &cursor, output.Data(), &params};
            void* result = kernel.entry(&params);
            if (result != params.result || (result != output.Data() && result != nullptr))
                abort();
            const bool decoded = result != nullptr;
            if (!decoded && cursor.bitOffset != start)
                abort();
            if (kernel.layer != layer && (decoded || !Untouched(output)))
                abort();
            if (compare) {
                if (scalarResult != decoded)
                    abort();
                if (decoded &&
                    (std::memcmp(buffers.scalarOutput->Data(), output.Data(), output.Size()) != 0 ||
                     std::memcmp(buffers.scalarWork->rings, stream.work->rings, sizeof stream.work->rings) != 0 ||
                     std::memcmp(scalarPositions, stream.context.ringPositions, sizeof scalarPositions) != 0))
                    abort();
            }
            // The host's rule: a refused frame or one read past its end clears the filter bank.
            if (!decoded || size_t(cursor.bitOffset) > frame.bytes * 8) {
                std::memset(stream.work->rings, 0, sizeof stream.work->rings);
                stream.context.ringPositions[0] = stream.context.ringPositions[1] = 0;
            }
        }
    }
    return 0;
}
