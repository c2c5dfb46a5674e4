#include "portable-core/sockets/decorators/ReverseFrameBytes.h"

#include <cstring>

namespace {

// One fixed-width swap per frame; memcpy keeps unaligned frames well defined
// and compiles to plain loads and stores. In place the loop touches one run
// only, so it is vectorised without a run-time overlap check (which would
// send equal runs to the scalar loop).
template <class Word, Word (*Swap)(Word)>
inline void SwapWords(unsigned char* out, const unsigned char* in, Int64 count)
{
    if (out == in) {
        for (Int64 i = 0; i < count; ++i) {
            Word w;
            std::memcpy(&w, out + i * sizeof(Word), sizeof(Word));
            w = Swap(w);
            std::memcpy(out + i * sizeof(Word), &w, sizeof(Word));
        }
        return;
    }
    for (Int64 i = 0; i < count; ++i) {
        Word w;
        std::memcpy(&w, in + i * sizeof(Word), sizeof(Word));
        w = Swap(w);
        std::memcpy(out + i * sizeof(Word), &w, sizeof(Word));
    }
}

inline uint16_t Swap16(uint16_t w) { return __builtin_bswap16(w); }
inline uint32_t Swap32(uint32_t w) { return __builtin_bswap32(w); }
inline uint64_t Swap64(uint64_t w) { return __builtin_bswap64(w); }

// Built for the baseline and for AVX2; the loader picks one for this CPU.
__attribute__((target_clones("avx2", "default"))) void Swap16Run(unsigned char* out, const unsigned char* in,
                                                                  Int64 count)
{
    SwapWords<uint16_t, Swap16>(out, in, count);
}
__attribute__((target_clones("avx2", "default"))) void Swap32Run(unsigned char* out, const unsigned char* in,
                                                                  Int64 count)
{
    SwapWords<uint32_t, Swap32>(out, in, count);
}
__attribute__((target_clones("avx2", "default"))) void Swap64Run(unsigned char* out, const unsigned char* in,
                                                                  Int64 count)
{
    SwapWords<uint64_t, Swap64>(out, in, count);
}

} // namespace

void ReverseFrameBytes(void* destination, const void* source, const Int64& count, int32_t frameSize)
{
    auto* out = static_cast<unsigned char*>(destination);
    const auto* in = static_cast<const unsigned char*>(source);
    const Int64 frames = count;
    if (frames <= 0 || frameSize < 1)
        return;
    switch (frameSize) {
    case 1:
        if (out != in)
            std::memmove(out, in, static_cast<size_t>(frames));
        return;
    case 2:
        return Swap16Run(out, in, frames);
    case 4:
        return Swap32Run(out, in, frames);
    case 8:
        return Swap64Run(out, in, frames);
    default:
        break;
    }
    for (Int64 f = 0; f < frames; ++f) {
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
