#include "tests/support/decoderkernels/mpegvideohost/CMpegStartCodeScanner.h"

#include "portable-core/decoderkernels/syncsearch/UFASTSYNCSEARCH.h"

#include <cstring>
#include <memory>

namespace {

constexpr size_t kNone = ~size_t(0);

bool StartsCode(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

// The first start code at a position from `from` on: bytes up to the next
// multiple of 16 one by one, then whole 32-byte blocks with the scanner, the
// rest one by one again.
size_t NextStartCode(const uint8_t* base, size_t size, size_t from)
{
    const size_t aligned = (from + 15) & ~size_t(15);
    for (size_t p = from; p < aligned && p + 3 <= size; ++p)
        if (StartsCode(base + p))
            return p;
    if (aligned + 3 > size)
        return kNone;
    const size_t blocks = (size - aligned) / 32;
    if (blocks > 0)
        if (const uint8_t* hit = SyncSearchStartCode(base + aligned, int32_t(blocks), 0))
            return size_t(hit - base);
    for (size_t p = aligned + blocks * 32; p + 3 <= size; ++p)
        if (StartsCode(base + p))
            return p;
    return kNone;
}

}  // namespace

std::vector<MpegStreamUnit> CMpegStartCodeScanner::Units(std::span<const uint8_t> stream)
{
    // A 16-byte-aligned copy followed by zeros: the scanner reads 16 bytes past
    // its last block, and zeros complete no code.
    const size_t padded = stream.size() + 64;
    std::unique_ptr<uint8_t[]> storage(new uint8_t[padded + 15]());
    uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(storage.get()) + 15) & ~uintptr_t(15));
    if (!stream.empty())
        std::memcpy(base, stream.data(), stream.size());

    std::vector<size_t> starts;
    for (size_t p = NextStartCode(base, stream.size(), 0); p != kNone; p = NextStartCode(base, stream.size(), p + 3))
        starts.push_back(p);

    std::vector<MpegStreamUnit> units;
    for (size_t i = 0; i < starts.size(); ++i) {
        if (starts[i] + 3 >= stream.size())
            break;  // a code without its value byte ends the stream
        const size_t end = i + 1 < starts.size() ? starts[i + 1] : stream.size();
        units.push_back({stream[starts[i] + 3], starts[i], end - starts[i]});
    }
    return units;
}
