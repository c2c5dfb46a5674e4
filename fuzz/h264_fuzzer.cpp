// Feeds arbitrary bytes to every H.264 entry point that takes outside data,
// and writes back whatever parsed: the sets written from a record must parse
// again to the same values, and no builder may pass its capacity.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/codecs/bitstream/H264AvcC.h"
#include "engine/codecs/bitstream/H264ImageDescription.h"
#include "engine/codecs/bitstream/H264NalConversion.h"
#include "engine/codecs/bitstream/H264NalScan.h"
#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/codecs/bitstream/H264StreamQueries.h"

namespace {

constexpr int32_t kCapacity = 4096;

// A builder's output must stay inside its capacity: the guard bytes behind
// it stay untouched.
struct Output {
    uint8_t bytes[kCapacity + 16];
    Output() { std::memset(bytes, 0xA5, sizeof bytes); }
    void Check() const {
        for (int i = kCapacity; i < kCapacity + 16; ++i)
            if (bytes[i] != 0xA5)
                abort();
    }
};

void WriteBack(const H264StreamInfo& info) {
    Output avcC;
    const int32_t n = H264WriteAvcC(info, avcC.bytes, kCapacity);
    avcC.Check();
    if (n > 0) {
        H264StreamInfo again;
        if (H264ParseAvcC(avcC.bytes, n, again) != 0 || std::memcmp(&again.sps, &info.sps, sizeof info.sps) != 0)
            abort();
    }
    Output annexB;
    H264WriteParameterSetsAnnexB(info, annexB.bytes, kCapacity);
    annexB.Check();
    Output description;
    H264BuildImageDescription(description.bytes, kCapacity, info, 0x61766331, 0, "fuzz", true);
    description.Check();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const auto n = static_cast<int32_t>(size);
    H264StreamInfo info;
    const int parsed = H264ParseAnnexB(data, n, info);
    if (parsed != 0 && parsed != kH264ErrNoParameterSets)
        abort();
    if (parsed == 0)
        WriteBack(info);
    (void)H264DescribeStream(info);
    (void)H264GetFrameStructure(info);

    H264StreamInfo avcInfo;
    if (H264ParseAvcC(data, n, avcInfo) == 0)
        WriteBack(avcInfo);
    Output annexB;
    AvcCToAnnexB(data, n, annexB.bytes, kCapacity);
    annexB.Check();
    Output built;
    H264BuildAvcCFromAnnexB(data, n, built.bytes, kCapacity);
    built.Check();

    (void)H264IsSyncFrame(data, n);
    (void)H264ContainsSliceOfKind(data, n, 0);
    int32_t textLength = 0;
    for (int32_t prefix = 1; prefix <= 4; ++prefix)
        (void)H264FindX264Banner(data, n, true, prefix, textLength);
    (void)H264FindX264Banner(data, n, false, 0, textLength);
    H264SliceContext context;
    H264ReadSliceContext(data, n, context);
    int32_t firstMb = 0;
    int32_t structure = 0;
    (void)H264PeekSliceHeader(data, n, context, firstMb, structure);

    // Room for the largest growth: one-byte prefixes around one-byte units
    // become four-byte start codes (2.5 times the input).
    std::vector<uint8_t> out(size * 3 + 16);
    std::vector<uint8_t> copy(data, data + size);
    if (LengthPrefixedToAnnexB(data, out.data(), n) > n)
        abort();
    LengthPrefixedToAnnexB(copy.data(), copy.data(), n);
    for (int32_t prefix = 1; prefix <= 4; ++prefix)
        LengthPrefixedToAnnexBSized(data, out.data(), n, prefix);
    AnnexBToLengthPrefixed(data, out.data(), n);
    AnnexBToLengthPrefixedFiltered(data, out.data(), n);
    copy.assign(data, data + size);
    FilterLengthPrefixed(copy.data(), copy.data(), n);
    return 0;
}
