#include "tests/support/decoderkernels/h264host/CH2HostNalSplitter.h"

#include "portable-core/decoderkernels/syncsearch/UFASTSYNCSEARCH.h"

#include <cstring>
#include <memory>

namespace {

// The scanner's view of the input: 16-byte aligned, padded with 0xFF (which
// completes no pattern) so that every 32-byte block and the 16 bytes after
// the last one are readable.
class CScanBuffer {
public:
    explicit CScanBuffer(std::span<const uint8_t> bytes) : mSize(bytes.size())
    {
        const size_t padded = (mSize + 31) / 32 * 32 + 48;
        mStorage.reset(new uint8_t[padded + 15]);
        mData = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(mStorage.get()) + 15) & ~uintptr_t(15));
        std::memset(mData, 0xFF, padded);
        if (mSize != 0)
            std::memcpy(mData, bytes.data(), mSize);
    }

    const uint8_t* Data() const { return mData; }
    size_t Size() const { return mSize; }

    // The first 00 00 01 or 00 00 03 that starts at or after pos and lies
    // wholly inside the input, or Size().
    size_t Find(size_t pos) const
    {
        const size_t aligned = (pos + 15) & ~size_t(15);
        for (; pos < aligned && pos < mSize; ++pos)
            if (Matches(pos))
                return pos;
        if (aligned >= mSize)
            return mSize;
        const int32_t blocks = static_cast<int32_t>((mSize - aligned + 31) / 32);
        const uint8_t* hit = SyncSearchStartCodeOrEscape(mData + aligned, blocks, 0);
        if (hit == nullptr)
            return mSize;
        const size_t at = static_cast<size_t>(hit - mData);
        return at + 2 < mSize ? at : mSize;
    }

    bool Matches(size_t pos) const
    {
        return pos + 2 < mSize && mData[pos] == 0 && mData[pos + 1] == 0 && (mData[pos + 2] == 1 || mData[pos + 2] == 3);
    }

private:
    size_t mSize;
    std::unique_ptr<uint8_t[]> mStorage;
    uint8_t* mData = nullptr;
};

}  // namespace

std::vector<H2HostNalUnit> CH2HostNalSplitter::Split(std::span<const uint8_t> annexB)
{
    const CScanBuffer scan(annexB);
    const uint8_t* data = scan.Data();
    const size_t size = scan.Size();
    std::vector<H2HostNalUnit> units;

    // The first start code; escapes before it are garbage like the rest.
    size_t pos = scan.Find(0);
    while (pos < size && data[pos + 2] != 1)
        pos = scan.Find(pos + 1);

    while (pos < size) {
        H2HostNalUnit unit;
        unit.streamOffset = pos + 3;
        size_t segment = pos + 3;
        size_t next = scan.Find(segment);
        for (;;) {
            if (next >= size || data[next + 2] == 1) {
                size_t end = next >= size ? size : next;
                unit.bytes.insert(unit.bytes.end(), data + segment, data + end);
                break;
            }
            // 00 00 03: keep the two zeros, drop the escape.
            unit.bytes.insert(unit.bytes.end(), data + segment, data + next + 2);
            ++unit.removedEscapes;
            segment = next + 3;
            next = scan.Find(segment);
        }
        while (!unit.bytes.empty() && unit.bytes.back() == 0)
            unit.bytes.pop_back();
        if (!unit.bytes.empty())
            units.push_back(std::move(unit));
        pos = next;
    }
    return units;
}

std::vector<uint8_t> CH2HostNalSplitter::RemoveEscapes(std::span<const uint8_t> nal, size_t* removed)
{
    std::vector<uint8_t> out;
    out.reserve(nal.size());
    size_t zeros = 0;
    size_t count = 0;
    for (uint8_t byte : nal) {
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            ++count;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        out.push_back(byte);
    }
    if (removed)
        *removed = count;
    return out;
}
