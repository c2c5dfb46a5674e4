/*
 * Hands the scaler a picture stored on a GPU and checks both the error code and that its output
 * stays empty.
 */
#include "engine/processing/KTAVVideoScaler.h"
#include "tests/engine/processing/KTAVVideoUnitTest.h"
#include "tests/support/KTAVUnitHarness.h"

#include <gtest/gtest.h>

namespace {

class KTAVVideoScalerGPUTest : public KTAVVideoUnitTest {};

// Only RAM pictures are scaled: a GPU picture is refused and nothing leaves.
TEST_F(KTAVVideoScalerGPUTest, RefusesAPictureOnAGPU)
{
    KTAVUnitHarness<KTAVVideoScaler> scaler(KTAVFilterCreationDescriptor{2, false});
    ASSERT_TRUE(scaler.Init().Succeeded());
    // Collecting starts before Run, so a picture let through by mistake would be counted.
    auto& out = scaler.Collect(0);
    ASSERT_TRUE(scaler.Run().Succeeded());
    auto picture = OnGPU(Picture(1000), kGPUA);
    ASSERT_TRUE(picture);
    EXPECT_EQ(scaler->InputMediaBufferReceived(scaler.In(0), 0, picture).GetCode(), KTAVResult::ErrInvalidFormat);
    EXPECT_EQ(out.Count(), 0u);
}

} // namespace
