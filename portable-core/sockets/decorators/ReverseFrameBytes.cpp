#include "portable-core/sockets/decorators/ReverseFrameBytes.h"

#include <cstring>

namespace {

// One fixed-width swap per frame; memcpy keeps unaligned frames well defined
// and compiles to plain loads and stores.
template <class Word, Word (*Swap)(Word)>
void SwapWords(unsigned char* out, const unsigned char* in, const Int64& count)
{
    for (Int64 i = 0; i < count; ++i) {
        Word w;
        std::memcpy(&w, in + i * sizeof(Word), sizeof(Word));
        w = Swap(w);
        std::memcpy(out + i * sizeof(Word), &w, sizeof(Word));
    }
}

uint16_t Swap16(uint16_t w) { return __builtin_bswap16(w); }
uint32_t Swap32(uint32_t w) { return __builtin_bswap32(w); }
uint64_t Swap64(uint64_t w) { return __builtin_bswap64(w); }

} // namespace

void ReverseFrameBytes(void* destination, const void* source, const Int64& count, int32_t frameSize)
{
    auto* out = static_cast<unsigned char*>(destination);
    const auto* in = static_cast<const unsigned char*>(source);
    if (count <= 0 || frameSize < 1)
        return;
    switch (frameSize) {
    case 1:
        if (out != in)
            std::memmove(out, in, static_cast<size_t>(count));
        return;
    case 2:
        return SwapWords<uint16_t, Swap16>(out, in, count);
    case 4:
        return SwapWords<uint32_t, Swap32>(out, in, count);
    case 8:
        return SwapWords<uint64_t, Swap64>(out, in, count);
    default:
        break;
    }
    for (Int64 f = 0; f < count; ++f) {
        unsigned char* o = out + f * frameSize;
        const unsigned char* s = in + f * frameSize;
        for (int32_t i = 0, j = frameSize - 1; i <= j; ++i, --j) {
            const unsigned char a = s[i];
            const unsigned char b = s[j];
            o[i] = b;
            o[j] = a;
        }
    }
}
