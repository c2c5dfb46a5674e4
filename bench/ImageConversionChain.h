#pragma once

// The conversions of the NDI road that the CPU converter serves, as the
// frame library's CPU blit nodes call them (one converter per step, the
// picture in 64-byte-aligned, tightly packed planes):
//   - the chain a 1080p YUY2 capture takes to a 720p UYVY output: YUY2 to
//     4:2:0 planar, "ResampleHigh" (H8V8) to 720p, 4:2:0 planar to UYVY;
//   - one 1080p 4:2:0 planar to BGRA conversion.
// Shared by the benchmark and the profiling program.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/imageconversion/CImageConversionOptions.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/converter/QVBasicConverter.h"

// One picture of a format, random bytes.
class CBenchPicture {
public:
    CBenchPicture(int32_t format, int32_t width, int32_t height, uint32_t seed)
    {
        mSpec.mFormat = {format, kComponentOrderNormal};
        mSpec.mWidth = width;
        mSpec.mHeight = height;
        mSpec.mPixelAspectRatio = 1;
        mSize = mSpec.GetAdjacentAllocationSize(6);
        mBlock = static_cast<uint8_t*>(std::aligned_alloc(64, (mSize + 63) / 64 * 64));
        CImageBufferSpec::AssignAdjacentPlanes(mSpec, mBlock, 6);
        std::mt19937 random(seed);
        for (uint32_t i = 0; i < mSize; ++i)
            mBlock[i] = static_cast<uint8_t>(random());
    }
    ~CBenchPicture() { std::free(mBlock); }
    CBenchPicture(const CBenchPicture&) = delete;
    CBenchPicture& operator=(const CBenchPicture&) = delete;

    const CImageBufferSpec& Spec() const { return mSpec; }
    uint8_t* Plane(int plane) const { return mSpec.mPlanes[plane]; }
    int Stride(int plane) const { return static_cast<int>(mSpec.GetPlaneRowBytes(plane)); }
    uint32_t Size() const { return mSize; }

private:
    CImageBufferSpec mSpec;
    uint8_t* mBlock = nullptr;
    uint32_t mSize = 0;
};

class CYUY2To720pUYVYChain {
public:
    CYUY2To720pUYVYChain()
        : mSource(k422YUYV, 1920, 1080, 3), mPlanar1080(k420Planar, 1920, 1080, 4),
          mPlanar720(k420Planar, 1280, 720, 5), mOutput(k422UYVY, 1280, 720, 6)
    {
        mResample.mScalingMode = kResampleHigh;
    }

    // True when every step converted.
    bool Run()
    {
        return Step(mSource, mPlanar1080, nullptr) && Step(mPlanar1080, mPlanar720, &mResample) &&
               Step(mPlanar720, mOutput, nullptr);
    }

    const CBenchPicture& Source() const { return mSource; }
    const CBenchPicture& Output() const { return mOutput; }

private:
    static bool Step(const CBenchPicture& from, const CBenchPicture& to, const CImageConversionOptions* options)
    {
        QVBasicConverter converter{CRelayLoggerPtr()};
        const double ratio =
            options ? converter.Convert(from.Spec(), to.Spec(), *options) : converter.Convert(from.Spec(), to.Spec());
        return ratio > 0;
    }

    CBenchPicture mSource;
    CBenchPicture mPlanar1080;
    CBenchPicture mPlanar720;
    CBenchPicture mOutput;
    CImageConversionOptions mResample;
};

class CI420ToBGRA1080p {
public:
    CI420ToBGRA1080p() : mSource(k420Planar, 1920, 1080, 7), mOutput(kBGRA, 1920, 1080, 8) {}

    bool Run()
    {
        QVBasicConverter converter{CRelayLoggerPtr()};
        return converter.Convert(mSource.Spec(), mOutput.Spec()) > 0;
    }

private:
    CBenchPicture mSource;
    CBenchPicture mOutput;
};
