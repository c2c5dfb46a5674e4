/*
 * Computes a 64-bit hash of a byte range, choosing one of four routines by length: up to 16, 32 or
 * 64 bytes, or longer. Each routine reads whole words from the front and from the back of the text
 * and lets them overlap, so no padding or read past the end is needed. The results identify stored
 * settings, so every constant, shift and order of steps here is part of the format.
 */
#include "engine/core/KTAVStringHash.h"

#include <utility>

namespace {

constexpr uint64_t k0 = 0xc3a5c85c97cb3127ULL;
constexpr uint64_t k1 = 0xb492b66fbe98f273ULL;
constexpr uint64_t k2 = 0x9ae16a3b2f90404fULL;
constexpr uint64_t k3 = 0xc949d7c7509e6557ULL;

// Builds the word byte by byte, which works at any alignment. The loop starts with b[7], so b[0]
// ends up in the lowest byte. The unsigned type keeps bytes above 127 from being sign-extended.
uint64_t Fetch64(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | b[i];
    return value;
}

uint32_t Fetch32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16
           | static_cast<uint32_t>(b[3]) << 24;
}

uint64_t Rotate(uint64_t value, int shift)
{
    // Shifting a 64-bit value by 64 is undefined, hence the separate case for 0.
    return shift == 0 ? value : ((value >> shift) | (value << (64 - shift)));
}

// shift is 1 to 63.
uint64_t RotateByAtLeast1(uint64_t value, int shift)
{
    return (value >> shift) | (value << (64 - shift));
}

// Folds the top 17 bits into the lowest 17.
uint64_t ShiftMix(uint64_t value)
{
    return value ^ (value >> 47);
}

// Not symmetric: v enters a second time after the first multiplication, so swapping the arguments
// changes the hash.
uint64_t HashLen16(uint64_t u, uint64_t v)
{
    constexpr uint64_t kMul = 0x9ddfea08eb382d69ULL;
    uint64_t a = (u ^ v) * kMul;
    a ^= (a >> 47);
    uint64_t b = (v ^ a) * kMul;
    b ^= (b >> 47);
    b *= kMul;
    return b;
}

uint64_t HashLen0to16(const char* s, size_t len)
{
    if (len > 8) {
        const uint64_t a = Fetch64(s);
        // The two words overlap for lengths below 16: with 9 bytes the second starts at byte 1.
        // The length, 9 to 16 here, is also a valid rotation count.
        const uint64_t b = Fetch64(s + len - 8);
        return HashLen16(a, RotateByAtLeast1(b + len, static_cast<int>(len))) ^ b;
    }
    if (len >= 4) {
        // The engine's own variant: the shift stays within 32 bits.
        const uint32_t a = Fetch32(s) << 3;
        return HashLen16(len + a, Fetch32(s + len - 4));
    }
    if (len > 0) {
        // First, middle and last byte, which may coincide: length 1 reads index 0 three times,
        // length 2 reads 0, 1, 1 and length 3 reads 0, 1, 2.
        const auto a = static_cast<unsigned char>(s[0]);
        const auto b = static_cast<unsigned char>(s[len >> 1]);
        const auto c = static_cast<unsigned char>(s[len - 1]);
        const uint32_t y = static_cast<uint32_t>(a) + (static_cast<uint32_t>(b) << 8);
        const uint32_t z = static_cast<uint32_t>(len) + (static_cast<uint32_t>(c) << 2);
        return ShiftMix(y * k2 ^ z * k3) * k2;
    }
    // Empty text: the pointer is not read.
    return k2;
}

uint64_t HashLen17to32(const char* s, size_t len)
{
    // The first 16 and the last 16 bytes cover any length from 17 to 32.
    const uint64_t a = Fetch64(s) * k1;
    const uint64_t b = Fetch64(s + 8);
    const uint64_t c = Fetch64(s + len - 8) * k2;
    const uint64_t d = Fetch64(s + len - 16) * k0;
    return HashLen16(Rotate(a - b, 43) + Rotate(c, 30) + d, a + Rotate(b ^ k3, 20) - c + len);
}

uint64_t HashLen33to64(const char* s, size_t len)
{
    uint64_t z = Fetch64(s + 24);
    uint64_t a = Fetch64(s) + (len + Fetch64(s + len - 16)) * k0;
    uint64_t b = Rotate(a + z, 52);
    uint64_t c = Rotate(a, 37);
    // b and c take in a at different stages of its growth, so these additions cannot be gathered
    // into one.
    a += Fetch64(s + 8);
    c += Rotate(a, 7);
    a += Fetch64(s + 16);
    // The state of the first 32 bytes is complete here, which frees a, b, c and z for the last 32.
    const uint64_t vf = a + z;
    const uint64_t vs = b + Rotate(a, 31) + c;
    a = Fetch64(s + 16) + Fetch64(s + len - 32);
    z = Fetch64(s + len - 8);
    b = Rotate(a + z, 52);
    c = Rotate(a, 37);
    a += Fetch64(s + len - 24);
    c += Rotate(a, 7);
    a += Fetch64(s + len - 16);
    const uint64_t wf = a + z;
    const uint64_t ws = b + Rotate(a, 31) + c;
    const uint64_t r = ShiftMix((vf + ws) * k2 + (wf + vs) * k0);
    return ShiftMix(r * k0 + vs) * k2;
}

// A 16-byte state from 32 bytes and two seeds.
std::pair<uint64_t, uint64_t> WeakHashLen32WithSeeds(uint64_t w, uint64_t x, uint64_t y, uint64_t z, uint64_t a,
                                                     uint64_t b)
{
    a += w;
    b = Rotate(b + a + z, 21);
    // Keeps a as it is before x and y are added; the second result needs this value.
    const uint64_t c = a;
    a += x;
    a += y;
    b += Rotate(a, 44);
    return {a + z, b + c};
}

std::pair<uint64_t, uint64_t> WeakHashLen32WithSeeds(const char* s, uint64_t a, uint64_t b)
{
    return WeakHashLen32WithSeeds(Fetch64(s), Fetch64(s + 8), Fetch64(s + 16), Fetch64(s + 24), a, b);
}

} // namespace

uint64_t KTAVStringHash64(const char* s, size_t len)
{
    if (len <= 16)
        return HashLen0to16(s, len);
    if (len <= 32)
        return HashLen17to32(s, len);
    if (len <= 64)
        return HashLen33to64(s, len);

    // Longer texts: the end first, then 64-byte chunks from the start, with
    // 56 bytes of state.
    uint64_t x = Fetch64(s);
    // These reads of the tail use the original s and must come before the loop, which advances it.
    uint64_t y = Fetch64(s + len - 16) ^ k1;
    uint64_t z = Fetch64(s + len - 56) ^ k0;
    std::pair<uint64_t, uint64_t> v = WeakHashLen32WithSeeds(s + len - 64, len, y);
    std::pair<uint64_t, uint64_t> w = WeakHashLen32WithSeeds(s + len - 32, len * k1, k0);
    z += ShiftMix(v.second) * k1;
    x = Rotate(z + x, 39) * k1;
    y = Rotate(y, 33) * k1;

    // Rounds len - 1 down to a multiple of 64. Length 65 or 128 gives 64 and one pass, 129 gives
    // 128 and two. Bytes after the last chunk have already been mixed in from the tail, and len is
    // at least 65 here, so the loop can test at its end.
    size_t remaining = (len - 1) & ~static_cast<size_t>(63);
    do {
        x = Rotate(x + y + v.first + Fetch64(s + 16), 37) * k1;
        y = Rotate(y + v.second + Fetch64(s + 48), 42) * k1;
        x ^= w.second;
        y ^= v.first;
        z = Rotate(z ^ w.first, 33);
        v = WeakHashLen32WithSeeds(s, v.second * k1, x + w.first);
        w = WeakHashLen32WithSeeds(s + 32, z + w.second, y);
        std::swap(z, x);
        s += 64;
        remaining -= 64;
    } while (remaining != 0);
    return HashLen16(HashLen16(v.first, w.first) + ShiftMix(y) * k1 + z, HashLen16(v.second, w.second) + x);
}

uint64_t KTAVStringHash64(std::string_view text)
{
    // The size is passed on, so zero bytes inside the text are hashed like others.
    return KTAVStringHash64(text.data(), text.size());
}
