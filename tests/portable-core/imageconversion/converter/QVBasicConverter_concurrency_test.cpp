/*
 * Runs one shared converter from eight threads on one read-only source and checks that the outputs
 * match and the first use is logged once. A latch lines the threads up, each writes its own image
 * and result slot, and the checks start after the joins.
 */
#include "portable-core/imageconversion/converter/QVBasicConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "portable-core/imageconversion/converter/testing/QVConverterTesting.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"
#include "tests/support/imageconversion/CGuardPagedImage.h"

namespace {

CImageTraits MakeTraits(int32_t format, int32_t width, int32_t height)
{
    CImageTraits traits;
    traits.mFormat = {format, kComponentOrderNormal};
    traits.mWidth = width;
    traits.mHeight = height;
    // Convert returns the resulting aspect ratio, so a source ratio of 1 is what makes 1.0 the
    // expected result below.
    traits.mPixelAspectRatio = 1;
    return traits;
}

// One converter shared by eight threads, each converting into its own
// destination at the same moment: the pictures are equal and the kernel's
// first use is logged once.
TEST(QVBasicConverterConcurrency, OneConverterOnEightThreads)
{
    QVResetFirstUseLogForTesting();
    const CCountedPtr<CCapturingRelayLogger> capture(new CCapturingRelayLogger);
    QVBasicConverter converter{CRelayLoggerPtr(capture.get())};
    CGuardPagedImage source(MakeTraits(k420Planar, 256, 64));
    source.FillRandom(3);
    constexpr int kThreads = 8;
    std::vector<std::unique_ptr<CGuardPagedImage>> destinations;
    for (int i = 0; i < kThreads; ++i)
        destinations.push_back(std::make_unique<CGuardPagedImage>(MakeTraits(kRGBA, 256, 64)));
    // Holds the threads until all eight have arrived, so their first conversions compete for the
    // single first-use record.
    std::latch start(kThreads);
    std::vector<double> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            for (int round = 0; round < 10; ++round)
                results[i] = converter.Convert(source.GetSpec(), destinations[i]->GetSpec());
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(results[i], 1.0);
        EXPECT_EQ(std::memcmp(destinations[i]->GetPlane(0), destinations[0]->GetPlane(0),
                              destinations[0]->GetPlaneSize(0)),
                  0);
    }
    // Eight threads times ten rounds make 80 conversions, yet one line in total may appear, of
    // whatever level.
    EXPECT_EQ(capture->GetLines().size(), 1u);
    EXPECT_EQ(capture->CountLines(3, "QVConverter using function VU_420Planar_RGBA_3(normal->normal) for the first "
                                     "time."),
              1u);
}

}  // namespace
