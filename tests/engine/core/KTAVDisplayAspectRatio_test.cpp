#include "engine/core/KTAVDisplayAspectRatio.h"

#include <gtest/gtest.h>

#include <limits>

TEST(KTAVDisplayAspectRatio, NominalSizesSampleAspectsAndFallback)
{
    struct Case {
        int32_t idc, sarW, sarH, width, height, num, den;
    };
    const Case cases[] = {
        {1, 0, 0, 1920, 1080, 16, 9},   {1, 0, 0, 1280, 720, 16, 9},   {11, 0, 0, 640, 480, 16, 9},
        {4, 0, 0, 720, 576, 16, 9},     {5, 0, 0, 720, 480, 16, 9},    {1, 0, 0, 640, 480, 4, 3},
        {2, 0, 0, 720, 576, 4, 3},      {3, 0, 0, 720, 480, 4, 3},     {1, 0, 0, 720, 480, 720, 480},
        {3, 0, 0, 704, 480, 7040, 5280}, {13, 0, 0, 1440, 1080, 230400, 106920},
        {16, 0, 0, 960, 1080, 1920, 1080}, {255, 4, 3, 720, 576, 2880, 1728}, {255, 9, 7, 100, 100, 900, 700},
        {0, 4, 3, 720, 576, 16, 9},     {17, 0, 0, 1, 1, 16, 9},       {254, 0, 0, 1, 1, 16, 9},
    };
    for (const Case& c : cases) {
        int32_t num = -1, den = -1;
        KTAVGetDisplayAspectRatio(c.idc, c.sarW, c.sarH, c.width, c.height, num, den);
        EXPECT_EQ(num, c.num) << "idc " << c.idc << " " << c.width << "x" << c.height;
        EXPECT_EQ(den, c.den) << "idc " << c.idc << " " << c.width << "x" << c.height;
    }
}

TEST(KTAVDisplayAspectRatio, HugeStreamValuesStayInRange)
{
    const int32_t big = std::numeric_limits<int32_t>::max();
    int32_t num = 0, den = 0;
    KTAVGetDisplayAspectRatio(255, big, big, 65536, 32768, num, den);
    EXPECT_EQ(num, 2);
    EXPECT_EQ(den, 1);

    KTAVGetDisplayAspectRatio(255, big, 3, big, 5, num, den);
    EXPECT_EQ(num, 16);
    EXPECT_EQ(den, 9);
}
