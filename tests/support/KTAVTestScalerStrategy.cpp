/*
 * Scales pictures pixel by pixel on the CPU and can park a call halfway for tests of asynchronous
 * writers. Scale notes the call, waits if a hold is armed, checks and locks both buffers, then
 * fills each destination pixel through ReadPixel. A test arms the hold before Scale starts, waits
 * until it is held, and then releases it. The scoped factory makes such a strategy available to
 * code that asks for a scaler.
 */
#include "tests/support/KTAVTestScalerStrategy.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"

#include <algorithm>

namespace {

uint8_t Clamp(double value)
{
    // Clamping comes first because converting an out-of-range double to uint8_t is undefined. The
    // cast then drops the fraction, so 240.2 becomes 240.
    return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
}

void FromYCbCr(int y, int cb, int cr, uint8_t* rgb)
{
    // Chroma is centred on 128, so cb = cr = 128 gives grey. With y = 100, cb = 128 and cr = 228
    // the result is 240, 28, 100.
    rgb[0] = Clamp(y + 1.402 * (cr - 128));
    rgb[1] = Clamp(y - 0.344136 * (cb - 128) - 0.714136 * (cr - 128));
    rgb[2] = Clamp(y + 1.772 * (cb - 128));
}

// The RGB of the source pixel (x, y); false for a FourCC it does not read.
bool ReadPixel(const KTAVVideoFormat& f, const uint8_t* bytes, int64_t size, int32_t x, int32_t y, uint8_t* rgb)
{
    const int64_t stride = f.mStride;
    // Offsets outside the buffer read as 0, so a source shorter than its format claims is never
    // overrun.
    auto at = [&](int64_t offset) -> int { return offset >= 0 && offset < size ? bytes[offset] : 0; };
    switch (f.mFourCC) {
    case KTAVMakeFourCC("NV12"): {
        // The chroma plane follows the luma rows at the same stride, with one Cb, Cr pair for each
        // 2 x 2 block. At stride 1920 and height 1080, pixel (5, 3) has its luma at 5765 and its
        // chroma at 2073600 + 1920 + 4 = 2075524.
        const int64_t chroma = stride * f.mHeight + (y / 2) * stride + (x / 2) * 2;
        FromYCbCr(at(y * stride + x), at(chroma), at(chroma + 1), rgb);
        return true;
    }
    case KTAVMakeFourCC("YUY2"): {
        // Four bytes, Y0 Cb Y1 Cr, carry two pixels. For x = 5 the group starts 8 bytes into the
        // row, with the luma at pair + 2.
        const int64_t pair = y * stride + (x / 2) * 4;
        FromYCbCr(at(pair + (x & 1) * 2), at(pair + 1), at(pair + 3), rgb);
        return true;
    }
    case KTAVMakeFourCC("BGRA"):
        rgb[0] = static_cast<uint8_t>(at(y * stride + x * 4 + 2));
        rgb[1] = static_cast<uint8_t>(at(y * stride + x * 4 + 1));
        rgb[2] = static_cast<uint8_t>(at(y * stride + x * 4));
        return true;
    case KTAVMakeFourCC("RGBA"):
    case KTAVMakeFourCC("RGB3"): {
        const int bpp = f.mFourCC == KTAVMakeFourCC("RGB3") ? 3 : 4;
        for (int c = 0; c < 3; ++c)
            rgb[c] = static_cast<uint8_t>(at(y * stride + x * bpp + c));
        return true;
    }
    default:
        return false;
    }
}

} // namespace

KTAVResult KTAVTestScalerStrategy::Scale(const KTAVMediaBufferPtr& source, const KTAVMediaBufferPtr& destination,
                                         int32_t quality)
{
    // Counted before the hold and before the checks, so parked and failing calls are included.
    mCalls.fetch_add(1);
    mLastQuality.store(quality);
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (mHold) {
            mHeld = true;
            mChanged.notify_all();
            // Waiting gives up the mutex, which lets Release get in. The scaling itself runs after
            // this scope, without the lock.
            mChanged.wait(lock, [this] { return !mHold; });
        }
    }
    if (!destination)
        return KTAVResult::ErrNullPointer;
    auto from = std::dynamic_pointer_cast<KTAVVideoBuffer>(source);
    auto to = std::dynamic_pointer_cast<KTAVVideoBuffer>(destination);
    if (!from || !to || !from->GetVideoFormat() || !to->GetVideoFormat())
        return KTAVResult::ErrNotInitialized;
    const KTAVVideoFormat in = *from->GetVideoFormat();
    const KTAVVideoFormat out = *to->GetVideoFormat();
    if (out.mFourCC != KTAVMakeFourCC("RGB3") || in.mWidth <= 0 || in.mHeight <= 0)
        return KTAVResult::ErrNotImplemented;

    std::shared_ptr<KTAVBufferRAM> src;
    KTAVMediaBufferReadLock readLock(source, &src);
    std::shared_ptr<KTAVBufferRAM> dst;
    KTAVMediaBufferWriteLock writeLock(destination, &dst);
    if (!readLock.IsLocked() || !writeLock.IsLocked())
        return KTAVResult::ErrNotImplemented;
    // Widened before multiplying so that large pictures don't overflow 32 bits.
    const int64_t needed = static_cast<int64_t>(out.mStride) * out.mHeight;
    if (dst->GetCapacity() < needed)
        return KTAVResult::ErrInsufficientMemory;
    for (int32_t y = 0; y < out.mHeight; ++y) {
        for (int32_t x = 0; x < out.mWidth; ++x) {
            // Rounds down, so the index stays below the source width: from 1920 to 640, x = 639
            // reads column 1917. When enlarging 2 to 4, columns 0 to 3 read 0, 0, 1, 1.
            const int32_t sx = static_cast<int32_t>(static_cast<int64_t>(x) * in.mWidth / out.mWidth);
            const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(y) * in.mHeight / out.mHeight);
            // An unsupported source format is noticed here, at the first pixel, before anything
            // has been written.
            if (!ReadPixel(in, src->GetData(), src->GetSize(), sx, sy,
                           dst->GetData() + static_cast<int64_t>(y) * out.mStride + x * 3))
                return KTAVResult::ErrNotImplemented;
        }
    }
    return KTAVResult::Ok;
}

void KTAVTestScalerStrategy::HoldUntilReleased()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mHold = true;
    // Forgets an earlier hold, so that WaitUntilHeld waits for a new call to park.
    mHeld = false;
}

void KTAVTestScalerStrategy::Release()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mHold = false;
    mChanged.notify_all();
}

void KTAVTestScalerStrategy::WaitUntilHeld()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return mHeld; });
}

// The installed factory holds its own reference to the strategy and answers null for algorithms
// other than 0. InstallFactory hands back the factory it replaced, which is kept for the
// destructor.
KTAVScopedScalerFactory::KTAVScopedScalerFactory(std::shared_ptr<KTAVVideoScalerStrategy> strategy)
    : mPrevious(KTAVVideoScalerStrategy::InstallFactory(
          [strategy](int32_t algorithm) { return algorithm == 0 ? strategy : nullptr; }))
{
}

KTAVScopedScalerFactory::~KTAVScopedScalerFactory()
{
    // Each object puts back what it found, so nested ones must end in reverse order of creation.
    KTAVVideoScalerStrategy::InstallFactory(std::move(mPrevious));
}
