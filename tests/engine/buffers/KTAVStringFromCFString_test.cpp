#include "engine/buffers/KTAVStringFromCFString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KTAVStringFromCFStringTest, ConvertsLongTextsInSeveralPasses)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "\xC3\xA9";  // 600 bytes of UTF-8
    text += "end";
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8);
    EXPECT_EQ(KTAVStringFromCFString(string, kCFStringEncodingUTF8), text);
    EXPECT_EQ(KTAVStringFromCFString(string, kCFStringEncodingISOLatin1).size(), 303u);
    // One character the encoding cannot hold empties the whole text.
    EXPECT_EQ(KTAVStringFromCFString(string, kCFStringEncodingASCII), "");
    CFRelease(string);
}

TEST(KTAVStringFromCFStringTest, NullAndEmptyStringsGiveEmptyText)
{
    EXPECT_EQ(KTAVStringFromCFString(nullptr, kCFStringEncodingUTF8), "");
    CFStringRef empty = CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingUTF8);
    EXPECT_EQ(KTAVStringFromCFString(empty, kCFStringEncodingUTF8), "");
    CFRelease(empty);
    EXPECT_EQ(KTAVStringFromCFString(CFSTR("MetalPluginName"), kCFStringEncodingMacRoman), "MetalPluginName");
}

} // namespace
