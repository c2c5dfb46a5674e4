/*
 * Keeps 2D texels in host memory and converts between packed formats and four normalised floats. A
 * texture owns a zeroed buffer or points into a caller's memory, and after creation both kinds are
 * reached through one base pointer and row stride. Texel calls pass through WithFormat, which
 * turns the run-time format into a compile-time constant before the loop over texels starts. Reads
 * clamp coordinates to the edges, while writes drop the texels outside. The live count and the
 * failure countdown are process-wide atomics, but texel bytes are not locked here, so callers must
 * order overlapping access.
 */
#include "platform/metal/MTLTexture.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/metal/MTLShaderMath.h"
#include "platform/metal/MTLValidation.h"

namespace {

std::atomic<int64_t> sLiveTextures{0};
// Creations left before the failing one; 0 for none.
std::atomic<int> sCreationsUntilFailure{0};

uint16_t ToWord(float value)
{
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    // Nearest, halves to even, as the GPU's conversion to UNorm.
    return static_cast<uint16_t>(MTLShaderMath::RoundSmall(clamped * 65535.0f));
}

float WordAt(const uint8_t* bytes)
{
    // Assembled byte by byte, so the address needs no alignment and the result does not depend on
    // the host's byte order.
    return static_cast<float>(bytes[0] | (bytes[1] << 8)) / 65535.0f;
}

void PutWord(uint8_t* bytes, float value)
{
    // For example 0.5 scales to 32767.5, rounds to the even 32768 (0x8000) and is stored as the
    // bytes 0x00, 0x80.
    const uint16_t word = ToWord(value);
    bytes[0] = static_cast<uint8_t>(word & 0xFF);
    bytes[1] = static_cast<uint8_t>(word >> 8);
}

uint8_t ToByte(float value)
{
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    return static_cast<uint8_t>(MTLShaderMath::RoundSmall(clamped * 255.0f));
}

// Bytes of one row: a 4:2:2 row holds whole pixel pairs, so an odd width
// still has the last pair's chroma.
size_t RowBytesFor(MTLPixelFormat format, NSUInteger width)
{
    // A GBGR422 row of width 5 takes 3 pairs, 12 bytes, where width times bytes per pixel would
    // give 10 and cut the last pair short.
    if (format == MTLPixelFormatGBGR422 || format == MTLPixelFormatBGRG422)
        return static_cast<size_t>((width + 1) / 2) * 4;
    return static_cast<size_t>(width) * MTLPixelFormatBytesPerPixel(format);
}

// One texel of a row of a format, in the texture's channel order.
template <MTLPixelFormat F>
inline void LoadTexel(const uint8_t* row, int64_t x, float rgba[4])
{
    // LoadTexelVector multiplies by the same rounded reciprocal, so a given byte yields the same
    // float in each 8-bit format; a division here could differ in the last bit.
    constexpr float k = 1.0f / 255.0f;
    if constexpr (F == MTLPixelFormatR8Unorm) {
        rgba[0] = row[x] * k;
        rgba[1] = 0.0f;
        rgba[2] = 0.0f;
        rgba[3] = 1.0f;
    } else if constexpr (F == MTLPixelFormatRG8Unorm) {
        rgba[0] = row[2 * x] * k;
        rgba[1] = row[2 * x + 1] * k;
        rgba[2] = 0.0f;
        rgba[3] = 1.0f;
    } else if constexpr (F == MTLPixelFormatRGBA8Unorm) {
        for (int c = 0; c < 4; ++c)
            rgba[c] = row[4 * x + c] * k;
    } else if constexpr (F == MTLPixelFormatBGRA8Unorm) {
        rgba[0] = row[4 * x + 2] * k;
        rgba[1] = row[4 * x + 1] * k;
        rgba[2] = row[4 * x] * k;
        rgba[3] = row[4 * x + 3] * k;
    } else if constexpr (F == MTLPixelFormatGBGR422) {
        // Pairs of pixels as Y0 Cb Y1 Cr.
        const uint8_t* pair = row + (x / 2) * 4;
        // Both pixels of a pair share its chroma, and only the luma index depends on x. For x = 5
        // the pair starts at byte 8: Cr is byte 11, Cb byte 9 and, as x is odd, luma is byte 10. x
        // must not be negative, which the callers' clamping ensures.
        rgba[0] = pair[3] * k;
        rgba[1] = pair[(x & 1) * 2] * k;
        rgba[2] = pair[1] * k;
        rgba[3] = 1.0f;
    } else if constexpr (F == MTLPixelFormatBGRG422) {
        // Pairs of pixels as Cb Y0 Cr Y1.
        const uint8_t* pair = row + (x / 2) * 4;
        rgba[0] = pair[2] * k;
        // Luma sits at the odd offsets here: index 1 for an even x, 3 for an odd one.
        rgba[1] = pair[(x & 1) * 2 + 1] * k;
        rgba[2] = pair[0] * k;
        rgba[3] = 1.0f;
    } else if constexpr (F == MTLPixelFormatR16Unorm) {
        rgba[0] = WordAt(row + 2 * x);
        rgba[1] = rgba[2] = 0.0f;
        rgba[3] = 1.0f;
    } else if constexpr (F == MTLPixelFormatRG16Unorm) {
        rgba[0] = WordAt(row + 4 * x);
        rgba[1] = WordAt(row + 4 * x + 2);
        rgba[2] = 0.0f;
        rgba[3] = 1.0f;
    } else if constexpr (F == MTLPixelFormatRGBA16Unorm) {
        for (int c = 0; c < 4; ++c)
            rgba[c] = WordAt(row + 8 * x + 2 * c);
    } else {
        (void)row;
        (void)x;
        rgba[0] = rgba[1] = rgba[2] = 0.0f;
        rgba[3] = 1.0f;
    }
}

// One texel of a row of a format from normalised channels.
template <MTLPixelFormat F>
inline void StoreTexel(uint8_t* row, int64_t x, const float rgba[4])
{
    if constexpr (F == MTLPixelFormatR8Unorm) {
        row[x] = ToByte(rgba[0]);
    } else if constexpr (F == MTLPixelFormatRG8Unorm) {
        row[2 * x] = ToByte(rgba[0]);
        row[2 * x + 1] = ToByte(rgba[1]);
    } else if constexpr (F == MTLPixelFormatRGBA8Unorm) {
        for (int c = 0; c < 4; ++c)
            row[4 * x + c] = ToByte(rgba[c]);
    } else if constexpr (F == MTLPixelFormatBGRA8Unorm) {
        // Memory order is b, g, r, a, so channels 0 and 2 trade places, mirroring LoadTexel.
        row[4 * x] = ToByte(rgba[2]);
        row[4 * x + 1] = ToByte(rgba[1]);
        row[4 * x + 2] = ToByte(rgba[0]);
        row[4 * x + 3] = ToByte(rgba[3]);
    } else if constexpr (F == MTLPixelFormatR16Unorm) {
        PutWord(row + 2 * x, rgba[0]);
    } else if constexpr (F == MTLPixelFormatRG16Unorm) {
        PutWord(row + 4 * x, rgba[0]);
        PutWord(row + 4 * x + 2, rgba[1]);
    } else if constexpr (F == MTLPixelFormatRGBA16Unorm) {
        for (int c = 0; c < 4; ++c)
            PutWord(row + 8 * x + 2 * c, rgba[c]);
    } else {
        // 4:2:2 textures are not render targets.
        (void)row;
        (void)x;
        (void)rgba;
    }
}

// Calls fn with the format as a constant, so that a run of texels pays for
// the choice of format once.
template <class Fn>
inline void WithFormat(MTLPixelFormat format, Fn&& fn)
{
    // Each case instantiates fn's body with a different constant, which the body uses as a
    // template argument. The body must therefore compile for every format listed, the invalid one
    // included, which is why the texel templates keep a fallback branch.
    switch (format) {
    case MTLPixelFormatR8Unorm:
        return fn(std::integral_constant<MTLPixelFormat, MTLPixelFormatR8Unorm>{});
    case MTLPixelFormatRG8Unorm:
        return fn(std::integral_constant<MTLPixelFormat, MTLPixelFormatRG8Unorm>{});
    case MTLPixelFormatRGBA8Unorm:
        return fn(std::integral_constant<MTLPixelFormat, MTLPixelFormatRGBA8Unorm>{});
    case MTLPixelFormatBGRA8Unorm:
        return fn(std::integral_constant<MTLPixelFormat, MTLPixelFormatBGRA8Unorm>{});
    case MTLPixelFormatGBGR422:
        return fn(std::integral_constant<MTLPixelFormat, MTLPixelFormatGBGR422>{});
    case MTLPixelFormatBGRG422:
        return fn(std::integral_constant<MTLPixelFormat, MTLPixelFormatBGRG422>{});
    case MTLPixelFormatR16Unorm:
        return fn(std::integral_constant<MTLPixelFormat, MTLPixelFormatR16Unorm>{});
    case MTLPixelFormatRG16Unorm:
        return fn(std::integral_constant<MTLPixelFormat, MTLPixelFormatRG16Unorm>{});
    case MTLPixelFormatRGBA16Unorm:
        return fn(std::integral_constant<MTLPixelFormat, MTLPixelFormatRGBA16Unorm>{});
    // Texture creation refuses formats whose byte size is 0, and those are the ones without a case
    // here. A format added to MTLPixelFormatBytesPerPixel needs a case too, or its texels read as
    // opaque black and its writes store nothing.
    default:
        return fn(std::integral_constant<MTLPixelFormat, MTLPixelFormatInvalid>{});
    }
}

} // namespace

// What the texel reads, samples and writes share once the format is known.
// Four channels as ToByte makes them, in 32-bit lanes.
inline __m128i ToBytes(__m128 value)
{
    // std::clamp to [0, 1], then nearest (halves to even) of 255 times it.
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    // The masks select 0 where the value is below 0, 1 where it is above 1, and the value itself
    // otherwise, the same choices std::clamp makes, without a branch per lane.
    const __m128 below = _mm_cmplt_ps(value, zero);
    const __m128 above = _mm_cmplt_ps(one, value);
    const __m128 upper = _mm_or_ps(_mm_and_ps(above, one), _mm_andnot_ps(above, value));
    const __m128 clamped = _mm_andnot_ps(below, upper);
    // This is 2^23, from where on a float has no fraction bits. Adding it to a value of 0 to 255
    // makes the addition itself round, and subtracting it leaves the whole number: 127.5 becomes
    // 128 and 2.5 becomes 2. It relies on the default rounding mode and on the compiler not
    // cancelling the two operations.
    const __m128 shift = _mm_set1_ps(8388608.0f);
    const __m128 rounded = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), shift), shift);
    // The value is already whole, so truncation loses nothing.
    return _mm_cvttps_epi32(rounded);
}

// Sixteen byte lanes from four vectors of four (each 0 to 255).
inline __m128i PackBytes(__m128i a, __m128i b, __m128i c, __m128i d)
{
    // Both packs saturate, which changes nothing for values of 0 to 255, and the order a, b, c, d
    // is kept from the lowest byte up.
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}

// count texels of a row from x on, as StoreTexel writes each: the 8-bit
// formats four texels at a time.
template <MTLPixelFormat F>
inline void StoreRun(uint8_t* row, int64_t x, int64_t count, const float* rgba)
{
    // i carries over from the vector loop to the scalar one: a run of 10 stores 4 and 4 texels as
    // vectors and the last 2 singly. For the other formats it stays 0, and StoreTexel does the
    // whole run.
    int64_t i = 0;
    if constexpr (F == MTLPixelFormatR8Unorm || F == MTLPixelFormatRG8Unorm || F == MTLPixelFormatRGBA8Unorm ||
                  F == MTLPixelFormatBGRA8Unorm) {
        // Requiring four whole texels keeps the 16 floats loaded and the bytes stored inside the
        // run; neighbouring texels are not touched.
        for (; i + 4 <= count; i += 4) {
            const float* t = rgba + 4 * i;
            __m128 v0 = _mm_loadu_ps(t);
            __m128 v1 = _mm_loadu_ps(t + 4);
            __m128 v2 = _mm_loadu_ps(t + 8);
            __m128 v3 = _mm_loadu_ps(t + 12);
            if constexpr (F == MTLPixelFormatR8Unorm) {
                // Channel r of the four texels.
                const __m128 r = _mm_movelh_ps(_mm_unpacklo_ps(v0, v1), _mm_unpacklo_ps(v2, v3));
                const __m128i zero = _mm_setzero_si128();
                // The four r bytes land in the low 32 bits in texel order, and memcpy writes just
                // those four bytes to an address that may be unaligned.
                const int bytes = _mm_cvtsi128_si32(PackBytes(ToBytes(r), zero, zero, zero));
                std::memcpy(row + x + i, &bytes, 4);
            } else if constexpr (F == MTLPixelFormatRG8Unorm) {
                const __m128i zero = _mm_setzero_si128();
                const __m128i bytes =
                    PackBytes(ToBytes(_mm_movelh_ps(v0, v1)), ToBytes(_mm_movelh_ps(v2, v3)), zero, zero);
                // Each movelh joins r, g of two texels, so the low 8 bytes hold r, g pairs for
                // four texels. Only that half is stored; a full 16-byte store would overwrite the
                // next four texels.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(row + 2 * (x + i)), bytes);
            } else {
                if constexpr (F == MTLPixelFormatBGRA8Unorm) {
                    // Swaps lanes 0 and 2 and keeps 1 and 3, giving b, g, r, a. The swap is its
                    // own inverse, so LoadTexelVector uses the same shuffle to get back.
                    v0 = _mm_shuffle_ps(v0, v0, _MM_SHUFFLE(3, 0, 1, 2));
                    v1 = _mm_shuffle_ps(v1, v1, _MM_SHUFFLE(3, 0, 1, 2));
                    v2 = _mm_shuffle_ps(v2, v2, _MM_SHUFFLE(3, 0, 1, 2));
                    v3 = _mm_shuffle_ps(v3, v3, _MM_SHUFFLE(3, 0, 1, 2));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * (x + i)),
                                 PackBytes(ToBytes(v0), ToBytes(v1), ToBytes(v2), ToBytes(v3)));
            }
        }
    }
    for (; i < count; ++i)
        StoreTexel<F>(row, x + i, rgba + 4 * i);
}

// A texel as a vector, lanes as LoadTexel gives them: 8-bit RGBA and BGRA
// convert in one go, the other formats through LoadTexel.
template <MTLPixelFormat F>
inline __m128 LoadTexelVector(const uint8_t* row, int64_t x)
{
    if constexpr (F == MTLPixelFormatRGBA8Unorm || F == MTLPixelFormatBGRA8Unorm) {
        // Copying exactly four bytes allows any alignment and never reads past the last texel of a
        // row.
        uint32_t word;
        std::memcpy(&word, row + 4 * x, sizeof(word));
        const __m128i zero = _mm_setzero_si128();
        const __m128i ints =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), zero), zero);
        // Byte n of the texel is now lane n. BGRA bytes 10, 20, 30, 255 give those lanes over 255,
        // and the shuffle below turns them into r = 30, g = 20, b = 10.
        const __m128 v = _mm_mul_ps(_mm_cvtepi32_ps(ints), _mm_set1_ps(1.0f / 255.0f));
        if constexpr (F == MTLPixelFormatBGRA8Unorm)
            return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 1, 2));
        return v;
    } else {
        float rgba[4];
        LoadTexel<F>(row, x, rgba);
        return _mm_loadu_ps(rgba);
    }
}

// What the texel reads, samples and writes share once the format is known.
struct MTLTexture::Access {
    // Held by reference, so an Access must not outlive the texture; the methods below create one
    // per call.
    const MTLTexture& texture;

    // std::clamp needs its upper bound not to be below its lower one, which holds because both
    // factory methods refuse a zero width or height. At width 4, -1 becomes 0 and 9 becomes 3.
    int64_t ClampX(int64_t x) const { return std::clamp<int64_t>(x, 0, static_cast<int64_t>(texture.mWidth) - 1); }
    int64_t ClampY(int64_t y) const { return std::clamp<int64_t>(y, 0, static_cast<int64_t>(texture.mHeight) - 1); }
    const uint8_t* Row(int64_t clampedY) const
    {
        // No check is made here: y must already be inside the texture, or the address lies outside
        // its memory.
        return texture.mBytes + static_cast<size_t>(clampedY) * texture.mBytesPerRow;
    }

    template <MTLPixelFormat F>
    __m128 Read(int64_t x, int64_t y) const
    {
        return LoadTexelVector<F>(Row(ClampY(y)), ClampX(x));
    }

    template <MTLPixelFormat F>
    __m128 Sample(float u, float v, MTLSamplerMinMagFilter filter) const
    {
        const float x = u * static_cast<float>(texture.mWidth);
        const float y = v * static_cast<float>(texture.mHeight);
        // At width 4, u = 0.3 gives x = 1.2 and texel 1, while u = 1 gives 4, which Read clamps to
        // texel 3. Any filter value other than nearest takes the linear path.
        if (filter == MTLSamplerMinMagFilterNearest)
            return Read<F>(static_cast<int64_t>(MTLShaderMath::Floor(x)), static_cast<int64_t>(MTLShaderMath::Floor(y)));
        // Texel centres lie at half coordinates, so half a texel is taken off before the split
        // into index and weight. At width 4, u = 0.25 gives x = 1, fx = 0.5, x0 = 0 and ax = 0.5,
        // an even blend of texels 0 and 1.
        const float fx = x - 0.5f;
        const float fy = y - 0.5f;
        // Floor, not a plain cast, because fx can be negative: -0.25 must give index -1 and weight
        // 0.75, where truncation would give 0 and -0.25.
        const int64_t x0 = static_cast<int64_t>(MTLShaderMath::Floor(fx));
        const int64_t y0 = static_cast<int64_t>(MTLShaderMath::Floor(fy));
        const float ax = fx - static_cast<float>(x0);
        const float ay = fy - static_cast<float>(y0);
        // The four neighbours, each clamped to the edges.
        const int64_t left = ClampX(x0);
        // Clamped apart from its left neighbour: at u = 0, x0 is -1 and both become texel 0, so
        // the blend keeps the edge value. Adding 1 to an already clamped x0 would mix in texel 1.
        const int64_t right = ClampX(x0 + 1);
        const uint8_t* upper = Row(ClampY(y0));
        const uint8_t* lower = Row(ClampY(y0 + 1));
        const __m128 t00 = LoadTexelVector<F>(upper, left);
        const __m128 t10 = LoadTexelVector<F>(upper, right);
        const __m128 t01 = LoadTexelVector<F>(lower, left);
        const __m128 t11 = LoadTexelVector<F>(lower, right);
        // Per channel: top = t00 + (t10 - t00) * ax, bottom alike, then
        // top + (bottom - top) * ay.
        const __m128 vax = _mm_set1_ps(ax);
        const __m128 top = _mm_add_ps(t00, _mm_mul_ps(_mm_sub_ps(t10, t00), vax));
        const __m128 bottom = _mm_add_ps(t01, _mm_mul_ps(_mm_sub_ps(t11, t01), vax));
        return _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), _mm_set1_ps(ay)));
    }
};

MTLTexture::MTLTexture(MTLPixelFormat format, NSUInteger width, NSUInteger height, MTLTextureUsage usage)
    : mFormat(format), mWidth(width), mHeight(height), mUsage(usage)
{
    // The destructor takes this back, and copying is deleted, so each object counts once. Relaxed
    // order suffices because no other data is published through the counter.
    sLiveTextures.fetch_add(1, std::memory_order_relaxed);
}

MTLTexture::~MTLTexture()
{
    sLiveTextures.fetch_sub(1, std::memory_order_relaxed);
}

int64_t MTLTexture::GetLiveCount()
{
    return sLiveTextures.load(std::memory_order_relaxed);
}

void MTLTexture::FailNthCreation(int n)
{
    // 1 makes the next creation fail, and 0 or less cancels a pending failure.
    sCreationsUntilFailure.store(n < 0 ? 0 : n);
}

bool MTLTexture::CreationAllowed()
{
    int left = sCreationsUntilFailure.load();
    while (left > 0) {
        // When the exchange fails, left is reloaded and tested again, so creations on several
        // threads each take a different step. Starting from 3, two creations pass, the one that
        // takes 1 down to 0 fails, and later ones pass again.
        if (sCreationsUntilFailure.compare_exchange_weak(left, left - 1))
            return left != 1;
    }
    return true;
}

std::shared_ptr<MTLTexture> MTLTexture::Make(const MTLTextureDescriptor& descriptor)
{
    const size_t bpp = MTLPixelFormatBytesPerPixel(descriptor.pixelFormat);
    // CreationAllowed comes last because it uses up a step of the countdown; a descriptor refused
    // for its format or size must not consume one.
    if (bpp == 0 || descriptor.width == 0 || descriptor.height == 0 || !CreationAllowed())
        return nullptr;
    // Uses new because the constructor is private, out of reach of std::make_shared.
    std::shared_ptr<MTLTexture> texture(
        new MTLTexture(descriptor.pixelFormat, descriptor.width, descriptor.height, descriptor.usage));
    texture->mBytesPerRow = RowBytesFor(descriptor.pixelFormat, descriptor.width);
    texture->mOwned.assign(texture->mBytesPerRow * static_cast<size_t>(descriptor.height), 0);
    // Taken only after the vector has its final size, since resizing could move the storage and
    // leave this pointer dangling.
    texture->mBytes = texture->mOwned.data();
    return texture;
}

std::shared_ptr<MTLTexture> MTLTexture::MakeAliasing(MTLPixelFormat format, NSUInteger width, NSUInteger height,
                                                     uint8_t* bytes, size_t bytesPerRow,
                                                     std::shared_ptr<void> keepAlive, MTLTextureUsage usage,
                                                     IOSurfaceRef surface)
{
    const size_t bpp = MTLPixelFormatBytesPerPixel(format);
    // Rows may be further apart than the pixels need, but not closer. As in Make, the countdown is
    // stepped only once the arguments have passed.
    if (bpp == 0 || width == 0 || height == 0 || !bytes || bytesPerRow < RowBytesFor(format, width)
        || !CreationAllowed())
        return nullptr;
    std::shared_ptr<MTLTexture> texture(new MTLTexture(format, width, height, usage));
    texture->mBytesPerRow = bytesPerRow;
    texture->mBytes = bytes;
    // mOwned stays empty here; the bytes remain valid because this reference is held until the
    // texture is destroyed.
    texture->mKeepAlive = std::move(keepAlive);
    texture->mIOSurface = surface;
    return texture;
}

void MTLTexture::replaceRegion(MTLRegion region, NSUInteger mipmapLevel, const void* bytes, NSUInteger bytesPerRow)
{
    const size_t bpp = MTLPixelFormatBytesPerPixel(mFormat);
    // A region that does not fit is refused whole, not clipped: at width 8, x = 6 with width 4
    // reaches 10 and nothing is copied. The region's z and depth are not looked at.
    if (mipmapLevel != 0 || !bytes || region.origin.x + region.size.width > mWidth
        || region.origin.y + region.size.height > mHeight)
        return;
    const size_t rowBytes = static_cast<size_t>(region.size.width) * bpp;
    const auto* source = static_cast<const uint8_t*>(bytes);
    for (NSUInteger row = 0; row < region.size.height; ++row) {
        // The region's offset applies to the texture alone; the caller's first row starts at bytes
        // itself. Rows are copied one by one because the two strides may differ, and unconverted,
        // so the data must be in the texture's own byte order.
        uint8_t* target = mBytes + (region.origin.y + row) * mBytesPerRow + region.origin.x * bpp;
        std::memcpy(target, source + row * bytesPerRow, rowBytes);
    }
}

void MTLTexture::getBytes(void* bytes, NSUInteger bytesPerRow, MTLRegion region, NSUInteger mipmapLevel) const
{
    const size_t bpp = MTLPixelFormatBytesPerPixel(mFormat);
    // On refusal the caller's buffer is left as it was, with no sign of the failure.
    if (mipmapLevel != 0 || !bytes || region.origin.x + region.size.width > mWidth
        || region.origin.y + region.size.height > mHeight)
        return;
    const size_t rowBytes = static_cast<size_t>(region.size.width) * bpp;
    auto* target = static_cast<uint8_t*>(bytes);
    for (NSUInteger row = 0; row < region.size.height; ++row) {
        const uint8_t* source = mBytes + (region.origin.y + row) * mBytesPerRow + region.origin.x * bpp;
        std::memcpy(target + row * bytesPerRow, source, rowBytes);
    }
}

void MTLTexture::ReadTexel(int64_t x, int64_t y, float rgba[4]) const
{
    const Access access{*this};
    WithFormat(mFormat, [&](auto format) { _mm_storeu_ps(rgba, access.Read<decltype(format)::value>(x, y)); });
}

void MTLTexture::ReadTexels(const int64_t* xs, const int64_t* ys, size_t count, float* rgba) const
{
    const Access access{*this};
    WithFormat(mFormat, [&](auto format) {
        for (size_t i = 0; i < count; ++i)
            _mm_storeu_ps(rgba + 4 * i, access.Read<decltype(format)::value>(xs[i], ys[i]));
    });
}

void MTLTexture::ReadRow(int64_t x, int64_t y, size_t count, float* rgba) const
{
    const Access access{*this};
    // The row address is found once for the run, while x is clamped for each texel, so a run over
    // an edge repeats the edge texel: at width 4, x = -1 and count 3 read texels 0, 0 and 1.
    const uint8_t* row = access.Row(access.ClampY(y));
    WithFormat(mFormat, [&](auto format) {
        for (size_t i = 0; i < count; ++i)
            _mm_storeu_ps(rgba + 4 * i,
                          LoadTexelVector<decltype(format)::value>(row, access.ClampX(x + static_cast<int64_t>(i))));
    });
}

void MTLTexture::Sample(float u, float v, MTLSamplerMinMagFilter filter, float rgba[4]) const
{
    const Access access{*this};
    WithFormat(mFormat,
               [&](auto format) { _mm_storeu_ps(rgba, access.Sample<decltype(format)::value>(u, v, filter)); });
}

void MTLTexture::SampleTexels(const float* us, const float* vs, size_t count, MTLSamplerMinMagFilter filter,
                              float* rgba) const
{
    const Access access{*this};
    WithFormat(mFormat, [&](auto format) {
        for (size_t i = 0; i < count; ++i)
            _mm_storeu_ps(rgba + 4 * i, access.Sample<decltype(format)::value>(us[i], vs[i], filter));
    });
}

void MTLTexture::WriteTexel(int64_t x, int64_t y, const float rgba[4])
{
    // Going through the run version gives single writes the same usage and bounds checks.
    WriteTexels(x, y, 1, rgba);
}

void MTLTexture::WriteTexels(int64_t x, int64_t y, size_t count, const float* rgba)
{
    // Tested before the empty run returns, so a kernel's empty write to such a texture is reported
    // too.
    if (MTLValidation::InKernel() && !(mUsage & MTLTextureUsageShaderWrite))
        MTLValidation::Fail("a kernel writes a texture without ShaderWrite usage");
    if (count == 0)
        return;
    // The texels inside the texture are written; in strict mode the first
    // one outside fails, after those before it were written.
    const int64_t width = static_cast<int64_t>(mWidth);
    const bool rowInside = y >= 0 && y < static_cast<int64_t>(mHeight);
    // A row outside the texture makes first and end both 0, so nothing is stored. At width 8, x =
    // -2 and count 5 give first = 0 and end = 3.
    const int64_t first = rowInside ? std::max<int64_t>(x, 0) : 0;
    const int64_t end = rowInside ? std::min<int64_t>(x + static_cast<int64_t>(count), width) : 0;
    const bool strict = MTLValidation::IsStrict();
    // Here the very first texel is outside, so the failure comes before anything is stored.
    if (strict && (!rowInside || x < 0))
        MTLValidation::Fail("a write outside the texture");
    if (first < end) {
        uint8_t* row = mBytes + static_cast<size_t>(y) * mBytesPerRow;
        // Skips the source texels cut off on the left, two of them when x is -2, so the others
        // keep their positions.
        const float* from = rgba + 4 * (first - x);
        WithFormat(mFormat, [&](auto format) { StoreRun<decltype(format)::value>(row, first, end - first, from); });
    }
    // At width 8, x = 6 and count 4, texels 6 and 7 are stored, then 10 > 8 reports texel 8, the
    // order four single writes would give.
    if (strict && x + static_cast<int64_t>(count) > end)
        MTLValidation::Fail("a write outside the texture");
}
