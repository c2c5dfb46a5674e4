/*
 * Overwrites a RAM picture in place, either with black or with one colour. Clear and FillWithColor
 * both fetch the format, then take a write lock that also yields the storage, and leave without a
 * change if either is missing. The FourCC then picks the layout. For YUV layouts the colour goes
 * through ToYCbCr and is written plane by plane or as a repeating pattern, and RGB layouts take
 * the colour bytes directly. Clear hands the packed YUV layouts to FillWithColor, so that call
 * must happen while Clear holds no lock.
 */
#include "engine/buffers/KTAVVideoBuffer.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/core/KTAVLogThrottle.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

struct YCbCr {
    uint8_t y, cb, cr;
};

// Weights for one matrix and range. The negative terms (cbR, cbG, crG, crB) are stored as positive
// numbers, and ToYCbCr subtracts them, so a new row must follow the same convention.
struct Coefficients {
    double yR, yG, yB, cbR, cbG, cbB, crR, crG, crB;
};

// By colour value (2020, 601, anything else 709) and range.
const Coefficients& CoefficientsFor(int32_t colorValue, bool fullRange)
{
    static const Coefficients kFull2020{0.2627, 0.678, 0.0593, 0.13963, 0.36037, 0.5, 0.5, 0.45979, 0.04021};
    static const Coefficients kFull601{0.299, 0.587, 0.114, 0.16874, 0.33126, 0.5, 0.5, 0.41869, 0.08131};
    static const Coefficients kFull709{0.2126, 0.7152, 0.0722, 0.11457, 0.38543, 0.5, 0.5, 0.45415, 0.04585};
    // Limited rows are scaled down: the 709 Y weights add up to 0.859, so white gives 0.859 x 255
    // + 16 = 235.045, which is stored as 235.
    static const Coefficients kLimited2020{0.2247, 0.58, 0.0507, 0.1194, 0.3083, 0.4277, 0.4277, 0.3933, 0.0344};
    static const Coefficients kLimited601{0.256788, 0.504129, 0.097906, 0.148223, 0.290993,
                                          0.439216, 0.439216, 0.367788, 0.071427};
    static const Coefficients kLimited709{0.183, 0.614, 0.062, 0.101, 0.338, 0.439, 0.439, 0.399, 0.04};
    if (colorValue == 2020)
        return fullRange ? kFull2020 : kLimited2020;
    if (colorValue == 601)
        return fullRange ? kFull601 : kLimited601;
    return fullRange ? kFull709 : kLimited709;
}

// Truncated toward zero, then clamped to a byte.
uint8_t ToByte(double value)
{
    // The first clamp keeps the cast defined, since converting a double outside the range of int
    // is undefined behaviour. 239.945 becomes 239, not 240.
    const int truncated = static_cast<int>(std::clamp(value, -1.0e6, 1.0e6));
    return static_cast<uint8_t>(std::clamp(truncated, 0, 255));
}

// Pure red in limited 709 gives Y = 0.183 x 255 + 16 = 62, Cb = 128 - 0.101 x 255 = 102 and Cr =
// 128 + 0.439 x 255 = 239, each after truncation.
YCbCr ToYCbCr(const KTAVVideoFormat& format, uint8_t red, uint8_t green, uint8_t blue)
{
    const Coefficients& c = CoefficientsFor(format.mColorValue, format.mFullRange);
    const double r = red;
    const double g = green;
    const double b = blue;
    return YCbCr{ToByte(c.yR * r + c.yG * g + c.yB * b + 16.0), ToByte(-c.cbR * r - c.cbG * g + c.cbB * b + 128.0),
                 ToByte(c.crR * r - c.crG * g - c.crB * b + 128.0)};
}

// Whole 8-byte groups of the pattern over bytes; a shorter rest stays. The
// first groups are written one by one, the rest copied from what is already
// there in doubling blocks, so the bulk moves at block-copy speed.
void FillGroups8(uint8_t* bytes, int64_t length, const uint8_t (&pattern)[8])
{
    const int64_t total = length / 8 * 8;
    if (total == 0)
        return;
    int64_t done = std::min<int64_t>(total, 64);
    for (int64_t i = 0; i < done; i += 8)
        std::memcpy(bytes + i, pattern, 8);
    // For 200 bytes, 64 are written singly, then blocks of 64 and 72 are copied. A chunk is never
    // longer than what is already done, so source and target don't overlap, as memcpy requires.
    // The done count is a multiple of 8 at the start of each copy, which keeps the pattern in
    // phase.
    while (done < total) {
        const int64_t chunk = std::min(done, total - done);
        std::memcpy(bytes + done, bytes, static_cast<size_t>(chunk));
        done += chunk;
    }
}

// How many bytes of a run starting at from lie below limit: from 100, length 50, limit 120 gives
// 20. A run that starts at or past the limit gives 0.
int64_t Span(int64_t from, int64_t length, int64_t limit)
{
    if (from >= limit || length <= 0)
        return 0;
    return std::min(length, limit - from);
}

// Shared by all buffers and threads, so FillWithColor raises its assertion for an unfillable
// FourCC once per process.
std::atomic<bool> sReportedUnfillable{false};

// The FourCC as four characters, lowest byte first; four blanks for none.
std::string FourCCText(KTAVFourCC fourCC)
{
    // Without this case a zero code would become four NUL characters, and the message in Clear
    // would show nothing in its place.
    if (fourCC == 0)
        return "    ";
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[static_cast<size_t>(i)] = static_cast<char>((fourCC >> (8 * i)) & 0xFF);
    return text;
}

} // namespace

KTAVLogThrottle& KTAVVideoBuffer::GetClearLog()
{
    // Created on first use and never deleted, so it can still be used while other static objects
    // are being destroyed at exit.
    static KTAVLogThrottle* const sLog = new KTAVLogThrottle(KTAVDuration::OneMinute(), 1);
    return *sLog;
}

void KTAVVideoBuffer::Clear()
{
    const KTAVVideoFormatPtr format = GetVideoFormat();
    if (!format)
        return;
    // shared_from_this needs the buffer to be owned by a shared_ptr already, so neither Clear nor
    // FillWithColor can run from a constructor.
    const KTAVMediaBufferPtr self = shared_from_this();
    switch (format->mFourCC) {
    case KTAVMakeFourCC("P010"):
    case KTAVMakeFourCC("I420"):
    case KTAVMakeFourCC("NV12"):
    case KTAVMakeFourCC("YV12"):
    case KTAVMakeFourCC("IYUV"): {
        std::shared_ptr<KTAVBufferRAM> storage;
        KTAVMediaBufferWriteLock lock(self, &storage);
        if (!lock.IsLocked())
            return;
        // Bytes of the Y plane, widened before the multiplication. NV12 at 1920x1080 gives
        // 2073600.
        const int64_t L = static_cast<int64_t>(format->mStride) * format->mHeight;
        const int64_t S = std::min(storage->GetSize(), storage->GetCapacity());
        // A 4:2:0 picture takes one and a half Y planes, so two thirds of the used size must cover
        // L: 3110400 x 2 / 3 = 2073600 just fits.
        if (2 * S / 3 < L)
            KTAVAssertionFailed();
        // With S above L both writes end within S. Chroma gets 128 because that is its neutral
        // value; zeros there would tint the picture green. Y becomes 0 here, whereas
        // FillWithColor(0, 0, 0) gives 16.
        if (S - L > 0) {
            std::memset(storage->GetData(), 0, static_cast<size_t>(L));
            std::memset(storage->GetData() + L, 128, static_cast<size_t>(S - L));
        }
        return;
    }
    case KTAVMakeFourCC("YUY2"):
    case KTAVMakeFourCC("UYVY"):
        // Y and chroma alternate within each row, so two block writes can't do it. FillWithColor
        // takes the write lock itself, which is why the lock is not taken ahead of the switch.
        FillWithColor(0, 0, 0, 255);
        return;
    default:
        break;
    }
    std::shared_ptr<KTAVBufferRAM> storage;
    KTAVMediaBufferWriteLock lock(self, &storage);
    if (!lock.IsLocked())
        return;
    const int64_t S = std::min(storage->GetSize(), storage->GetCapacity());
    // Zeroes the used bytes for every remaining FourCC, known or not. For RGBA and BGRA that makes
    // alpha 0 as well.
    if (S > 0)
        std::memset(storage->GetData(), 0, static_cast<size_t>(S));
    // The bytes are already zero at this point; this switch only decides whether the FourCC is
    // reported.
    switch (format->mFourCC) {
    case KTAVMakeFourCC("RGB3"):
    case KTAVMakeFourCC("BGR3"):
    case KTAVMakeFourCC("H264"):
    case KTAVMakeFourCC("H265"):
    case KTAVMakeFourCC("RGB6"):
    case KTAVMakeFourCC("RGBA"):
    case KTAVMakeFourCC("BGRA"):
    case KTAVMakeFourCC("HEVC"):
        break;
    default:
        GetClearLog().Print("void KTAVVideoBuffer::Clear()", "Clear() not implemented for %s",
                            FourCCText(format->mFourCC).c_str());
        break;
    }
}

void KTAVVideoBuffer::FillWithColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    const KTAVVideoFormatPtr format = GetVideoFormat();
    if (!format)
        return;
    const KTAVMediaBufferPtr self = shared_from_this();
    std::shared_ptr<KTAVBufferRAM> storage;
    KTAVMediaBufferWriteLock lock(self, &storage);
    if (!lock.IsLocked())
        return;
    uint8_t* bytes = storage->GetData();
    const int64_t capacity = storage->GetCapacity();
    // Offset of the first chroma byte in the planar layouts, and the whole picture in the packed
    // ones.
    const int64_t L = static_cast<int64_t>(format->mStride) * format->mHeight;
    const KTAVFourCC fourCC = format->mFourCC;

    switch (fourCC) {
    case KTAVMakeFourCC("P010"):
    case KTAVMakeFourCC("I420"):
    case KTAVMakeFourCC("NV12"):
    case KTAVMakeFourCC("YV12"):
    case KTAVMakeFourCC("IYUV"):
    case KTAVMakeFourCC("YUY2"):
    case KTAVMakeFourCC("UYVY"): {
        if (L <= 0)
            return;
        const YCbCr c = ToYCbCr(*format, red, green, blue);
        // Every write is cut to the block, so a short block is filled only
        // as far as it reaches.
        auto set = [&](int64_t from, int64_t length, uint8_t value) {
            const int64_t n = Span(from, length, capacity);
            if (n > 0)
                std::memset(bytes + from, value, static_cast<size_t>(n));
        };
        auto groups = [&](int64_t from, int64_t length, const uint8_t (&pattern)[8]) {
            const int64_t n = Span(from, length, capacity);
            if (n > 0)
                FillGroups8(bytes + from, n, pattern);
        };
        // The planar layouts have the Y plane in 0..L and chroma in the next L / 2 bytes. NV12
        // interleaves Cb and Cr there, while the others use two planes of L / 4. With L = 2073600,
        // I420 has Cb at 2073600 and Cr at 2592000, and YV12 has the two swapped.
        if (fourCC == KTAVMakeFourCC("NV12")) {
            set(0, L, c.y);
            const uint8_t pattern[8] = {c.cb, c.cr, c.cb, c.cr, c.cb, c.cr, c.cb, c.cr};
            groups(L, L / 2, pattern);
        } else if (fourCC == KTAVMakeFourCC("I420") || fourCC == KTAVMakeFourCC("IYUV")) {
            set(0, L, c.y);
            set(L, L / 4, c.cb);
            set(L + L / 4, L / 4, c.cr);
        } else if (fourCC == KTAVMakeFourCC("YV12")) {
            set(0, L, c.y);
            set(L, L / 4, c.cr);
            set(L + L / 4, L / 4, c.cb);
        } else if (fourCC == KTAVMakeFourCC("YUY2")) {
            // Four bytes carry two pixels that share one Cb and one Cr, so the pattern covers four
            // pixels. UYVY differs only in putting chroma first.
            const uint8_t pattern[8] = {c.y, c.cb, c.y, c.cr, c.y, c.cb, c.y, c.cr};
            groups(0, L, pattern);
        } else if (fourCC == KTAVMakeFourCC("UYVY")) {
            const uint8_t pattern[8] = {c.cb, c.y, c.cr, c.y, c.cb, c.y, c.cr, c.y};
            groups(0, L, pattern);
        } else {
            // P010: Y in both bytes of every sample, then the chroma samples'
            // high bytes.
            set(0, 3 * L / 2, c.y);
            // Only the high bytes are replaced, so the low bytes keep the Y value. P010 holds its
            // ten bits at the top of each little-endian word: Y 16 gives 0x1010, which is 64 in
            // ten bits, and Cb 128 over it gives 0x8010, which is 512.
            const int64_t n = Span(L, L / 2, capacity);
            for (int64_t i = 0; i + 4 <= n; i += 4) {
                bytes[L + i + 1] = c.cb;
                bytes[L + i + 3] = c.cr;
            }
        }
        return;
    }
    default:
        break;
    }

    // From here on the used size sets the limit, not the capacity that bounds the YUV writes.
    const int64_t S = std::min(storage->GetSize(), capacity);
    switch (fourCC) {
    case KTAVMakeFourCC("RGB3"):
        for (int64_t i = 0; i + 3 <= S; i += 3) {
            bytes[i] = red;
            bytes[i + 1] = green;
            bytes[i + 2] = blue;
        }
        return;
    case KTAVMakeFourCC("RGBA"):
    case KTAVMakeFourCC("BGRA"): {
        // The pattern holds two pixels, so the used size is expected to be a whole number of
        // pairs. FillGroups8 leaves a shorter rest untouched.
        if (S % 8 != 0)
            KTAVAssertionFailed();
        const bool rgba = fourCC == KTAVMakeFourCC("RGBA");
        const uint8_t first = rgba ? red : blue;
        const uint8_t third = rgba ? blue : red;
        const uint8_t pattern[8] = {first, green, third, alpha, first, green, third, alpha};
        if (S > 0)
            FillGroups8(bytes, S, pattern);
        return;
    }
    // One pixel fills the whole pattern. A component of 255 is stored as 0xFF00.
    case KTAVMakeFourCC("RGB6"): {
        // Little-endian 16-bit values, the colour in the high byte.
        const uint8_t pattern[8] = {0, red, 0, green, 0, blue, 0, alpha};
        if (S > 0)
            FillGroups8(bytes, S, pattern);
        return;
    }
    // Compressed data has no pixels to colour, so it stays as it is, whereas Clear zeroes it.
    case KTAVMakeFourCC("H264"):
    case KTAVMakeFourCC("H265"):
    case KTAVMakeFourCC("HEVC"):
        return;
    default:
        if (!sReportedUnfillable.exchange(true))
            KTAVAssertionFailed();
        return;
    }
}
