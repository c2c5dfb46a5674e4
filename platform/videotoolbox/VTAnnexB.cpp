/*
 * Cuts an Annex B byte run into separate NAL unit copies by scanning from one 00 00 01 to the
 * next.
 */
#include "platform/videotoolbox/VTAnnexB.h"

namespace {

// The offset of the next 00 00 01 at or after from; size when there is none.
size_t FindStartCode(const uint8_t* data, size_t size, size_t from)
{
    for (size_t i = from; i + 2 < size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return i;
    return size;
}

} // namespace

std::vector<std::vector<uint8_t>> VTSplitAnnexB(const uint8_t* data, size_t size)
{
    std::vector<std::vector<uint8_t>> units;
    if (data == nullptr)
        return units;
    size_t start = FindStartCode(data, size, 0);
    while (start < size) {
        const size_t begin = start + 3;
        const size_t next = FindStartCode(data, size, begin);
        size_t end = next;
        // A 4-byte start code is found at its second byte, so its first zero is trimmed here: 00
        // 00 01 65 88 00 00 00 01 gives the single unit 65 88.
        while (end > begin && data[end - 1] == 0)
            --end;
        if (end > begin)
            units.emplace_back(data + begin, data + end);
        start = next;
    }
    return units;
}
