#include "platform/accelerate/vDSP.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(vDSPTest, ScalesInPlaceWithUnitStride)
{
    std::vector<float> data = {1.0f, -2.0f, 0.5f, 3.0f, 0.0f};
    const float gain = 0.5f;
    vDSP_vsmul(data.data(), 1, &gain, data.data(), 1, data.size());
    EXPECT_EQ(data, (std::vector<float>{0.5f, -1.0f, 0.25f, 1.5f, 0.0f}));
}

TEST(vDSPTest, StridesPickEveryNthElementAndLeaveTheRest)
{
    const std::vector<float> source = {1.0f, 9.0f, 2.0f, 9.0f, 3.0f, 9.0f};
    std::vector<float> destination(6, -1.0f);
    const float gain = 2.0f;
    vDSP_vsmul(source.data(), 2, &gain, destination.data(), 2, 3);
    EXPECT_EQ(destination, (std::vector<float>{2.0f, -1.0f, 4.0f, -1.0f, 6.0f, -1.0f}));
}

TEST(vDSPTest, ZeroCountAndNullPointersTouchNothing)
{
    std::vector<float> data = {1.0f, 2.0f};
    const float gain = 3.0f;
    vDSP_vsmul(data.data(), 1, &gain, data.data(), 1, 0);
    vDSP_vsmul(data.data(), 1, nullptr, data.data(), 1, 2);
    EXPECT_EQ(data, (std::vector<float>{1.0f, 2.0f}));
}

} // namespace
