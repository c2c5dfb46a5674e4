#include "engine/usb/chip/HdmiTx.h"

#include <gtest/gtest.h>

namespace {

struct ModeCase {
    int32_t type;
    int32_t width;
    int32_t height;
    int32_t rate;
    uint8_t mode;
};

TEST(HdmiTxModeTest, FormatsMapToTheirOutputModes)
{
    const ModeCase cases[] = {
        {0, 1920, 1080, 60, 14}, {0, 1920, 1080, 50, 15}, {0, 1920, 1080, 24, 11}, {0, 1280, 720, 59, 2},
        {0, 1280, 720, 60, 2},   {0, 1920, 540, 50, 8},   {2, 720, 240, 60, 0},    {2, 720, 288, 50, 1},
        {5, 720, 240, 60, 69},   {6, 720, 288, 50, 70},   {5, 1920, 1080, 60, 14}, {3, 1024, 768, 60, 20},
        {3, 1280, 1024, 59, 21}, {3, 1360, 768, 61, 44},  {3, 1440, 540, 50, 58},  {3, 800, 600, 56, 29},
        // Formats with no row of their own, and no format.
        {3, 832, 624, 75, 66},   {3, 1064, 600, 60, 66},  {3, 1280, 1024, 50, 66}, {3, 1920, 1080, 59, 66},
        {0, 0, 0, 0, 68},        {0, 1920, 1080, 0, 68},
    };
    for (const ModeCase& c : cases)
        EXPECT_EQ(HdmiTx_ModeFromFormat(c.type, c.width, c.height, c.rate), c.mode)
            << c.type << " " << c.width << "x" << c.height << "@" << c.rate;
}

} // namespace
