#pragma once

#include "portable-core/decoderkernels/mpegaudio/MpegAudioRecords.h"
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioKernelTable.h"
#include "tests/support/decoderkernels/mpegaudiohost/CMpegAudioStandardTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

// The bytes one frame of a kernel's configuration takes.
inline size_t MpegAudioFrameOutputBytes(const MpegAudioKernelInfo& kernel)
{
    return size_t(MpegAudioSlotBytes(kernel.format, kernel.layout)) * (kernel.layer == 1 ? 12 : 36);
}

// One stream's records for calling a kernel directly: header, context and
// work record (gains 1.0, rings zero). Each call gets a fresh output buffer of
// the exact frame size, poisoned and ending at a guard page. The coded data
// lies in a guarded buffer too, followed by the four bytes the kernels may
// read after the last bit.
struct MpegAudioTestRig {
    MpegAudioHeader header{};
    std::unique_ptr<MpegAudioWork> work = std::make_unique<MpegAudioWork>();
    MpegAudioFrameContext context{};
    std::unique_ptr<CKernelGuardedBuffer> output;
    std::unique_ptr<CKernelGuardedBuffer> coded;
    KernelBitCursor cursor{};

    explicit MpegAudioTestRig(const MpegAudioTables& tables = CMpegAudioStandardTables::Shared().Tables())
    {
        *work = {};
        for (auto& channel : work->gains)
            std::fill(std::begin(channel), std::end(channel), 1.0f);
        header.versionCode = 3;
        header.layerCode = 3;
        header.samplingFrequencyIndex = 1;
        header.bitRateIndex = 14;
        context.header = &header;
        context.tables = &tables;
        context.work = work.get();
    }

    // Places the bytes (plus four zero bytes) at the end of a guarded buffer
    // and the cursor on bitOffset.
    void SetCoded(std::span<const uint8_t> bytes, int32_t bitOffset = 0)
    {
        std::vector<uint8_t> padded(bytes.begin(), bytes.end());
        padded.resize(padded.size() + 4, 0);
        coded = std::make_unique<CKernelGuardedBuffer>(padded, CKernelGuardedBuffer::Flush::End, 1);
        cursor = {coded->Data(), bitOffset};
    }

    // Calls the kernel through its entry wrapper with a fresh output buffer;
    // true when the block's result is the output (and the wrapper returned
    // it), false when it is null; anything else fails the test.
    bool Call(const MpegAudioKernelInfo& kernel)
    {
        output = std::make_unique<CKernelGuardedBuffer>(MpegAudioFrameOutputBytes(kernel));
        MpegAudioFrameParams params{&context, &cursor, output->Data(), &params};
        void* returned = kernel.entry(&params);
        EXPECT_EQ(returned, params.result);
        EXPECT_TRUE(params.result == output->Data() || params.result == nullptr);
        return params.result == output->Data();
    }

    std::vector<uint8_t> Output() const { return {output->Data(), output->Data() + output->Size()}; }
    bool OutputUntouched() const
    {
        return std::all_of(output->Data(), output->Data() + output->Size(),
                           [](uint8_t byte) { return byte == CKernelGuardedBuffer::kPoison; });
    }
    template <typename T>
    std::vector<T> OutputAs() const
    {
        std::vector<T> values(output->Size() / sizeof(T));
        std::memcpy(values.data(), output->Data(), output->Size());
        return values;
    }
    std::vector<float> Rings() const
    {
        return {&work->rings[0][0], &work->rings[0][0] + 2048};
    }
};

// A copy of the standard tables the test may change (the allocation rows
// stay the standard object's).
inline std::unique_ptr<MpegAudioTables> CopyOfStandardTables()
{
    auto tables = std::make_unique<MpegAudioTables>();
    std::memcpy(static_cast<void*>(tables.get()), &CMpegAudioStandardTables::Shared().Tables(),
                sizeof(MpegAudioTables));
    return tables;
}
