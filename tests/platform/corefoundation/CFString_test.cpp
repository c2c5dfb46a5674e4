/*
 * Checks how strings are built from bytes and turned back into them, in several encodings and with
 * too little room. Lengths count UTF-16 units, so they can differ from the byte counts. The Bytes
 * helper converts a whole string and reports both the output and how many units were consumed,
 * which shows where a conversion stopped. Further tests cover constant strings and descriptions.
 */
#include "platform/corefoundation/CFString.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Owns one reference for the test's scope.
struct Owned {
    explicit Owned(CFTypeRef object) : ref(object) {}
    // Releases also when a failed ASSERT leaves the test early. The object must not be null, since
    // CFRelease does not accept it.
    ~Owned() { CFRelease(ref); }
    CFTypeRef ref;
};

// Returns the bytes written and stores the number of converted UTF-16 units in converted. A loss
// byte of 0 means that conversion stops at the first character the encoding lacks; a small
// bufferSize makes it stop for want of room.
std::string Bytes(CFStringRef string, CFStringEncoding encoding, CFIndex* converted, UInt8 lossByte = 0,
                  CFIndex bufferSize = 64)
{
    std::vector<UInt8> buffer(static_cast<size_t>(bufferSize));
    CFIndex used = -1;
    *converted = CFStringGetBytes(string, CFRangeMake(0, CFStringGetLength(string)), encoding, lossByte, false,
                                  buffer.data(), bufferSize, &used);
    return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(used));
}

struct EncodingCase {
    const char* name;
    CFStringEncoding encoding;
    std::string bytes;  // "é" and "x" in that encoding
    bool holdsAccent;
};

// GoogleTest prints a parameter through this operator, so a failure names the encoding instead of
// dumping raw bytes.
std::ostream& operator<<(std::ostream& out, const EncodingCase& c)
{
    return out << c.name;
}

class CFStringEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

// "xéx": each encoding either converts all three characters or stops at the
// accented one, and reads its own bytes back as the same text.
TEST_P(CFStringEncodingTest, ConvertsOrStopsAtTheFirstCharacterItCannotHold)
{
    const EncodingCase& c = GetParam();
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, "x\xC3\xA9x", kCFStringEncodingUTF8);
    Owned owner(string);
    // Four UTF-8 bytes make three characters, because the accented letter takes two bytes.
    ASSERT_EQ(CFStringGetLength(string), 3);
    CFIndex converted = 0;
    const std::string bytes = Bytes(string, c.encoding, &converted);
    // For Latin1 the expected bytes are x, E9, x: three bytes for three characters. UTF-8 needs
    // four for the same text.
    if (c.holdsAccent) {
        EXPECT_EQ(converted, 3);
        EXPECT_EQ(bytes, "x" + c.bytes + "x");
        CFStringRef back = CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()),
                                                   static_cast<CFIndex>(bytes.size()), c.encoding, false);
        Owned backOwner(back);
        EXPECT_TRUE(CFEqual(back, string));
    } else {
        // The first x was converted before the accent stopped the call, so partial output remains
        // usable.
        EXPECT_EQ(converted, 1);
        EXPECT_EQ(bytes, "x");
        // With a loss byte the character is replaced instead.
        EXPECT_EQ(Bytes(string, c.encoding, &converted, '?'), "x?x");
        EXPECT_EQ(converted, 3);
    }
}

// The last argument turns the name into the test's suffix, which may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Encodings, CFStringEncodingTest,
                         ::testing::Values(EncodingCase{"UTF8", kCFStringEncodingUTF8, "\xC3\xA9", true},
                                           EncodingCase{"Latin1", kCFStringEncodingISOLatin1, "\xE9", true},
                                           EncodingCase{"MacRoman", kCFStringEncodingMacRoman, "\x8E", true},
                                           EncodingCase{"ASCII", kCFStringEncodingASCII, "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CFStringTest, InvalidTextGivesNoString)
{
    // A lead byte without its continuation byte. The next line encodes the surrogate D800, which
    // UTF-8 forbids, and the third has bytes above 7F, which ASCII lacks.
    EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "\xC3", kCFStringEncodingUTF8), nullptr);
    EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "\xED\xA0\x80", kCFStringEncodingUTF8), nullptr);
    EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "\xC3\xA9", kCFStringEncodingASCII), nullptr);
    EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, nullptr, kCFStringEncodingUTF8), nullptr);
}

TEST(CFStringTest, SurrogatePairIsOneCharacterThatFitsWholeOrNotAtAll)
{
    // "a" + U+1F600: three UTF-16 units, five UTF-8 bytes.
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, "a\xF0\x9F\x98\x80", kCFStringEncodingUTF8);
    Owned owner(string);
    ASSERT_EQ(CFStringGetLength(string), 3);
    CFIndex converted = 0;
    EXPECT_EQ(Bytes(string, kCFStringEncodingUTF8, &converted), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(converted, 3);
    // Four bytes of room: "a" uses one, and the three left are too few for the four-byte
    // character. It is left out whole rather than cut.
    EXPECT_EQ(Bytes(string, kCFStringEncodingUTF8, &converted, 0, 4), "a");
    EXPECT_EQ(converted, 1);
    // A lone high surrogate cannot be written as UTF-8.
    const UniChar lone[2] = {'b', 0xD800};
    CFStringRef broken = CFStringCreateWithCharacters(kCFAllocatorDefault, lone, 2);
    Owned brokenOwner(broken);
    EXPECT_EQ(Bytes(broken, kCFStringEncodingUTF8, &converted), "b");
    EXPECT_EQ(converted, 1);
}

TEST(CFStringTest, GetCStringNeedsRoomForTextAndTerminator)
{
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, "abc", kCFStringEncodingUTF8);
    Owned owner(string);
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // "abc" needs three bytes and a terminator, so 3 is one too few and 4 is just enough.
    EXPECT_FALSE(CFStringGetCString(string, buffer, 3, kCFStringEncodingUTF8));
    ASSERT_TRUE(CFStringGetCString(string, buffer, 4, kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "abc");
}

TEST(CFStringTest, ConstantStringsAreSharedAndImmortal)
{
    CFStringRef a = CFSTR("MetalPluginName");
    EXPECT_EQ(a, CFSTR("MetalPluginName"));
    // These releases match no retain. An ordinary string would be destroyed by them, but a
    // constant one ignores them and can still be read below.
    CFRelease(a);
    CFRelease(a);
    EXPECT_EQ(CFStringGetLength(CFSTR("MetalPluginName")), 15);
}

TEST(CFStringTest, DescriptionOfAStringIsItsText)
{
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, "caf\xC3\xA9", kCFStringEncodingUTF8);
    Owned owner(string);
    CFStringRef description = CFCopyDescription(string);
    Owned descriptionOwner(description);
    // The description is a separate object with its own reference, so both owners release
    // independently.
    EXPECT_NE(description, string);
    EXPECT_TRUE(CFEqual(description, string));
    EXPECT_EQ(CFCopyDescription(nullptr), nullptr);
}

} // namespace
