// Feeds arbitrary bytes to every start-code scanner, in the scalar form and
// (where the processor has it) the SSSE3 form, and stops when one disagrees
// with a plain byte loop. The first four input bytes are the pattern of the
// pattern scanners; the rest is the buffer, placed so that its 32n + 16
// scanned bytes end at a PROT_NONE page. Each scanner is re-entered at the
// block after each hit, so every block that holds a match is checked.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/decoderkernels/syncsearch/SyncSearchKernels.h"
#include "tests/support/decoderkernels/CKernelGuardedBuffer.h"

namespace {

bool MatchesAt(int scanner, const uint8_t* p, uint32_t pattern)
{
    switch (scanner) {
    case 0: return p[0] == 0 && p[1] == 0 && p[2] == 1;
    case 1: return p[0] == 0 && p[1] == 0 && (p[2] == 1 || p[2] == 3);
    case 2: return p[0] == 0 && p[1] == 0 && p[2] <= 3;
    case 3: return p[0] == uint8_t(pattern >> 16) && p[1] == uint8_t(pattern >> 8) && p[2] == uint8_t(pattern);
    default:
        return p[0] == uint8_t(pattern >> 24) && p[1] == uint8_t(pattern >> 16) && p[2] == uint8_t(pattern >> 8) &&
               p[3] == uint8_t(pattern);
    }
}

const uint8_t* ByteLoop(int scanner, const uint8_t* buffer, int32_t blocks, uint32_t pattern)
{
    for (int64_t p = 0; p < int64_t(blocks) * 32; ++p)
        if (MatchesAt(scanner, buffer + p, pattern))
            return buffer + p;
    return nullptr;
}

void CheckForm(const SyncSearchKernelSet& form, const uint8_t* buffer, int32_t blocks, uint32_t pattern)
{
    const SyncSearchKernel kernels[] = {form.startCode, form.startCodeOrEscape, form.escapable, form.pattern3,
                                        form.pattern4};
    const uint32_t patterns[] = {pattern, pattern, pattern, pattern & 0xFFFFFFu, pattern};
    for (int s = 0; s < 5; ++s) {
        int32_t block = 0;
        for (;;) {
            const uint8_t* base = buffer + int64_t(block) * 32;
            const uint8_t* found = kernels[s](base, blocks - block, patterns[s]);
            if (found != ByteLoop(s, base, blocks - block, patterns[s]))
                abort();
            if (!found)
                break;
            block = int32_t((found - buffer) / 32) + 1;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t pattern = 0x00000001;
    if (size >= 4) {
        pattern = (uint32_t(data[0]) << 24) | (uint32_t(data[1]) << 16) | (uint32_t(data[2]) << 8) | data[3];
        data += 4;
        size -= 4;
    }
    const int32_t blocks = size >= 16 ? int32_t((size - 16) / 32) : 0;
    const size_t scanned = size_t(blocks) * 32 + 16;
    const CKernelGuardedBuffer buffer(scanned, CKernelGuardedBuffer::Flush::End, 16);
    if (size > 0)
        std::memcpy(buffer.Data(), data, scanned < size ? scanned : size);

    // With no block to scan, the buffer is not read: pass an unreadable one.
    const uint8_t* start = blocks > 0 ? buffer.Data() : buffer.LeadingGuard();
    CheckForm(kSyncSearchScalar, start, blocks, pattern);
    if ((NoxCpuInfo.featureFlags & NoxCpuSSSE3) != 0)
        CheckForm(kSyncSearchSSSE3, start, blocks, pattern);
    return 0;
}
