// The rearrangements and copies beside libyuv, bit for bit: I420ToNV12,
// I420ToNV21, NV12ToI420, NV21ToI420, CopyPlane, and the luma copies of
// I420ToI422, I420ToI444 and I422ToI444. libyuv widens chroma by bilinear
// scaling, not by repeating samples, and its I422ToI420 and I444ToI420 round
// their averages differently, so those chroma planes are held to the
// reference only.
#include <gtest/gtest.h>

#include <libyuv.h>

#include <algorithm>
#include <vector>

#include "portable-core/base/testing/NoxCpuFeaturesTesting.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "tests/support/imageconversion/KernelLevelTable.h"

namespace {

using KernelLevelTable::kNoPadding;
using KernelLevelTable::MakeTraits;

// One row of the table. The test builds a source in format from, then runs kernel and run over
// that same source into two images of format to.
struct Peer {
    const char* name;
    ConverterFunction kernel;
    int32_t from, to;
    // libyuv's conversion of the same planes.
    void (*run)(const CImageBufferSpec& s, const CImageBufferSpec& d);
    // The planes compared, from plane 0.
    int planes = 3;
};

// Narrowed to int because libyuv takes its strides as int.
int Stride(const CImageBufferSpec& spec, int plane) { return static_cast<int>(spec.GetPlaneRowBytes(plane)); }
// Expands to two arguments, pointer then stride, the order in which libyuv takes each plane.
// PLANE(s, 0) therefore fills two parameters of a call, and both spec and p are evaluated twice.
#define PLANE(spec, p) spec.mPlanes[p], Stride(spec, p)

// One kernel serves both chroma orders, so only the from and to formats tell the NV12 rows from
// the NV21 rows. The last three rows set planes to 1, which limits the comparison to luma.
const Peer kPeers[] = {
    {"I420ToNV12", &VU_Planar_SemiPlanar, k420Planar, k420SemiPlanarUV,
     [](const CImageBufferSpec& s, const CImageBufferSpec& d) {
         libyuv::I420ToNV12(PLANE(s, 0), PLANE(s, 1), PLANE(s, 2), PLANE(d, 0), PLANE(d, 1), s.mWidth, s.mHeight);
     }},
    {"I420ToNV21", &VU_Planar_SemiPlanar, k420Planar, k420SemiPlanarVU,
     [](const CImageBufferSpec& s, const CImageBufferSpec& d) {
         libyuv::I420ToNV21(PLANE(s, 0), PLANE(s, 1), PLANE(s, 2), PLANE(d, 0), PLANE(d, 1), s.mWidth, s.mHeight);
     }},
    {"NV12ToI420", &VU_SemiPlanar_Planar, k420SemiPlanarUV, k420Planar,
     [](const CImageBufferSpec& s, const CImageBufferSpec& d) {
         libyuv::NV12ToI420(PLANE(s, 0), PLANE(s, 1), PLANE(d, 0), PLANE(d, 1), PLANE(d, 2), s.mWidth, s.mHeight);
     }},
    {"NV21ToI420", &VU_SemiPlanar_Planar, k420SemiPlanarVU, k420Planar,
     [](const CImageBufferSpec& s, const CImageBufferSpec& d) {
         libyuv::NV21ToI420(PLANE(s, 0), PLANE(s, 1), PLANE(d, 0), PLANE(d, 1), PLANE(d, 2), s.mWidth, s.mHeight);
     }},
    {"CopyPlane", &Scalar_Identity, kLuma8, kLuma8,
     [](const CImageBufferSpec& s, const CImageBufferSpec& d) {
         libyuv::CopyPlane(PLANE(s, 0), PLANE(d, 0), s.mWidth, s.mHeight);
     }},
    {"I420ToI422", &VU_AnyPlanar_AnyPlanar, k420Planar, k422Planar,
     [](const CImageBufferSpec& s, const CImageBufferSpec& d) {
         libyuv::I420ToI422(PLANE(s, 0), PLANE(s, 1), PLANE(s, 2), PLANE(d, 0), PLANE(d, 1), PLANE(d, 2), s.mWidth,
                            s.mHeight);
     },
     1},
    {"I420ToI444", &VU_AnyPlanar_AnyPlanar, k420Planar, k444Planar,
     [](const CImageBufferSpec& s, const CImageBufferSpec& d) {
         libyuv::I420ToI444(PLANE(s, 0), PLANE(s, 1), PLANE(s, 2), PLANE(d, 0), PLANE(d, 1), PLANE(d, 2), s.mWidth,
                            s.mHeight);
     },
     1},
    {"I422ToI444", &VU_AnyPlanar_AnyPlanar, k422Planar, k444Planar,
     [](const CImageBufferSpec& s, const CImageBufferSpec& d) {
         libyuv::I422ToI444(PLANE(s, 0), PLANE(s, 1), PLANE(s, 2), PLANE(d, 0), PLANE(d, 1), PLANE(d, 2), s.mWidth,
                            s.mHeight);
     },
     1},
};

// Packs the picture bytes of the first planes into one vector, plane after plane and row after
// row. Bytes between the end of a row and the next stride are left out, so they cannot decide a
// comparison.
std::vector<uint8_t> Planes(const CGuardPagedImage& image, int planes)
{
    const CImageBufferSpec& spec = image.GetSpec();
    std::vector<uint8_t> bytes;
    const int32_t format = spec.mFormat.mPixelFormat;
    // The format's own plane count caps the loop: a row that leaves planes at 3 may still have a
    // semi-planar or luma-only destination.
    for (int p = 0; p < std::min(planes, GetPlaneCount(format)); ++p) {
        // Widened to 64 bits before the multiplication.
        const int64_t rowBytes = int64_t{QVKernelFrame::GetPlaneElements(format, p, spec.mWidth)} *
                                 GetBytesPerElement(format, p);
        for (int32_t y = 0; y < QVKernelFrame::GetPlaneRows(format, p, spec.mHeight); ++y)
            bytes.insert(bytes.end(), spec.mPlanes[p] + y * Stride(spec, p),
                         spec.mPlanes[p] + y * Stride(spec, p) + rowBytes);
    }
    return bytes;
}

TEST(RearrangementPeers, BitExactWithLibyuv)
{
    // Eight peers with three widths and two heights give 48 pictures, each repeated for every
    // variant word. All sizes are even, so halved chroma needs no rounding; width 100 leaves 4
    // samples after six blocks of 16.
    for (const Peer& peer : kPeers)
        for (int32_t width : {1920, 640, 100})
            for (int32_t height : {1080, 36}) {
                SCOPED_TRACE(peer.name);
                CGuardPagedImage source(MakeTraits(peer.from, width, height, kNoPadding));
                // The seed depends on the size alone, 3000 for 1920x1080, so a failure repeats
                // with the same bytes.
                source.FillRandom(static_cast<uint32_t>(width + height));
                CGuardPagedImage theirs(MakeTraits(peer.to, width, height, kNoPadding));
                // libyuv runs once per picture, before any override exists, and its result is the
                // reference for all words.
                peer.run(source.GetSpec(), theirs.GetSpec());
                for (uint32_t word : KernelLevelTable::VariantWords()) {
                    // A named object, so it lives until the end of this loop pass and covers the
                    // kernel call below.
                    const CNoxCpuFeatureOverride features(word);
                    // A new destination for each word, so output left by an earlier word cannot
                    // make a later one pass.
                    CGuardPagedImage ours(MakeTraits(peer.to, width, height, kNoPadding));
                    ASSERT_EQ(KernelLevelTable::RunKernel({peer.name, peer.kernel, 0, 0, false, false, 0},
                                                          source.GetSpec(), ours.GetSpec()),
                              kQVStatusDone);
                    // Compared as a bool so that a failure reports the size and the word instead
                    // of the vectors' bytes.
                    ASSERT_TRUE(Planes(ours, peer.planes) == Planes(theirs, peer.planes))
                        << width << "x" << height << " word " << word;
                }
            }
}

}  // namespace
