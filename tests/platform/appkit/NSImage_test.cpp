/*
 * Looks up pictures by name in a temporary folder that stands in for the main bundle's resources,
 * and checks that a file is accepted only when its header is complete and gives a real size.
 */
#include "platform/appkit/NSImage.h"
#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The signature and an IHDR chunk header of a width × height picture.
std::string PNGHead(uint32_t width, uint32_t height)
{
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end: 8 bytes of signature, 4 of chunk length, 4 of type.
    std::string head("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    // Big-endian, as PNG wants it: 16 is written as 00 00 00 10.
    for (uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            head.push_back(static_cast<char>((value >> shift) & 0xFF));
    // Fills the 13 bytes of IHDR data: 4 + 4 for the size and these 5.
    return head + std::string(5, '\0');
}

TEST(NSImageTest, ImageNamedFindsAPNGResourceOfTheMainBundle)
{
    CTestSavedEnvironment saved({"PONTARO_MAIN_BUNDLE_RESOURCES"});
    CTestTemporaryFolder folder("images");
    setenv("PONTARO_MAIN_BUNDLE_RESOURCES", folder.GetPath().c_str(), 1);
    std::ofstream(folder.Path("Accept.png"), std::ios::binary) << PNGHead(16, 12);
    std::ofstream(folder.Path("Broken.png"), std::ios::binary) << PNGHead(0, 12);
    // 20 bytes end right after the width, so the height is missing.
    std::ofstream(folder.Path("Short.png"), std::ios::binary) << PNGHead(16, 12).substr(0, 20);
    std::ofstream(folder.Path("Text.png"), std::ios::binary) << "not a picture at all, but long enough";

    NSImagePtr image = NSImage::imageNamed("Accept");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->name(), "Accept");
    EXPECT_EQ(image->width(), 16u);
    EXPECT_EQ(image->height(), 12u);
    EXPECT_TRUE(image->isEqual(NSImage::imageNamed("Accept").get()));
    for (const char* missing : {"Broken", "Short", "Text", "Nothing", ""})
        EXPECT_EQ(NSImage::imageNamed(missing), nullptr) << missing;
}

} // namespace
