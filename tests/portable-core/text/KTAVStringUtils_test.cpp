/*
 * Covers the string helpers: bounded appending and duplicating, UTF-8 checks, conversion between
 * encodings, searching, replacing, splitting, joining and URL encoding. Most tests are tables or
 * single calls around a boundary, such as a full buffer, a cut-off sequence or an empty pattern.
 * The conversion tests set two kinds of failure apart: the buffer version leaves a copy of the
 * input, the string version leaves an empty string.
 */
#include "portable-core/text/KTAVStringUtils.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Two bytes at the very end of a readable page, with an unreadable page
// behind them: a read past the two bytes faults at once.
class GuardedBytes {
public:
    GuardedBytes(char first, char second)
    {
        // Protection works on whole pages, so the page size is asked for at run time.
        mPage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        mArea = mmap(nullptr, 2 * mPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(mArea, MAP_FAILED);
        EXPECT_EQ(mprotect(static_cast<char*>(mArea) + mPage, mPage, PROT_NONE), 0);
        // With pages of 4096 bytes the two bytes sit at offsets 4094 and 4095, and offset 4096 is
        // already unreadable.
        mBytes = static_cast<char*>(mArea) + mPage - 2;
        mBytes[0] = first;
        mBytes[1] = second;
    }
    // One call releases both pages, the unreadable one included.
    ~GuardedBytes() { munmap(mArea, 2 * mPage); }
    const char* Get() const { return mBytes; }

private:
    size_t mPage = 0;
    void* mArea = nullptr;
    char* mBytes = nullptr;
};

TEST(KTAVStringUtilsTest, AppendBoundedCutsAndTerminates)
{
    char buffer[8] = "abc";
    // The size is that of the whole buffer, not of the space left: three letters are there, four
    // more fit, and the eighth byte holds the terminator.
    KTAVStringAppendBounded(buffer, sizeof(buffer), "defghijk");
    EXPECT_STREQ(buffer, "abcdefg");
    KTAVStringAppendBounded(buffer, sizeof(buffer), "x");
    EXPECT_STREQ(buffer, "abcdefg");
    // A null buffer or a null text is ignored.
    KTAVStringAppendBounded(nullptr, 8, "x");
    KTAVStringAppendBounded(buffer, 8, nullptr);
    EXPECT_STREQ(buffer, "abcdefg");
}

TEST(KTAVStringUtilsTest, DuplicateTakesAtMostMaxLength)
{
    // The limit counts characters without the terminator. The copy belongs to the caller, who
    // releases it with free.
    char* copy = KTAVStringDuplicate("abcdef", 3);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "abc");
    free(copy);
    copy = KTAVStringDuplicate("ab", 10);
    EXPECT_STREQ(copy, "ab");
    free(copy);
}

TEST(KTAVStringUtilsTest, ValidUTF8)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    // The rejected entries cover overlong forms, a surrogate, values above U+10FFFF, a sequence
    // cut off at the end, a stray continuation byte and a lead byte followed by an ordinary
    // character.
    const std::vector<Case> cases = {
        {"", true},
        {"plain", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC3\xA9", true},
        {"\xC0\x80", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"a\xC3", false},
        {"\x80", false},
        {"\xE0\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        {"\xE2\x28\xA1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KTAVIsValidUTF8(c.bytes.data(), c.bytes.size()), c.valid) << testing::PrintToString(c.bytes);
}

// Only the first sequence counts, and only the bytes said to be there.
TEST(KTAVStringUtilsTest, UTF8SequenceLength)
{
    struct Case {
        std::string bytes;
        size_t available;
        size_t length;
    };
    // A length of 0 means there is no complete, valid sequence at the start. The same four-byte
    // character gives 4 when all its bytes are available and 0 when only three are, while bad
    // bytes after a good first sequence change nothing.
    const std::vector<Case> cases = {
        {"a\x80", 2, 1},
        {"\xC3\xA9\x80", 3, 2},
        {"\xE2\x82\xAC", 3, 3},
        {"\xF0\x9F\x98\x80", 4, 4},
        {"\xF0\x9F\x98\x80", 3, 0},
        {"a", 0, 0},
        {"\xC0\x80", 2, 0},
        {"\xED\xA0\x80", 3, 0},
        {"\xF4\x90\x80\x80", 4, 0},
        {"\xBF", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KTAVUTF8SequenceLength(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.available),
                  c.length)
            << testing::PrintToString(c.bytes) << " " << c.available;
}

TEST(KTAVStringUtilsTest, ConvertUTF16ToUTF8ZeroFillsTheRest)
{
    const char input[] = {'\xE9', '\x00'};
    char output[16];
    // Filling the output with x first shows that the zeros checked below were written by the
    // conversion.
    memset(output, 'x', sizeof(output));
    EXPECT_TRUE(KTAVConvertTextEncoding(input, 2, "UTF-16LE", output, sizeof(output), "UTF-8"));
    EXPECT_EQ(static_cast<unsigned char>(output[0]), 0xC3);
    EXPECT_EQ(static_cast<unsigned char>(output[1]), 0xA9);
    for (size_t i = 2; i < sizeof(output); ++i)
        EXPECT_EQ(output[i], 0) << i;
}

TEST(KTAVStringUtilsTest, FailedConversionCopiesAtMostTheInputRange)
{
    // A lone high surrogate fails; the fallback copy must not read past the
    // two input bytes (no NUL follows them) nor overrun the output.
    const GuardedBytes guarded('\x3D', '\xD8');
    const char* input = guarded.Get();
    char output[16];
    memset(output, 'x', sizeof(output));
    EXPECT_FALSE(KTAVConvertTextEncoding(input, 2, "UTF-16LE", output, sizeof(output), "UTF-8"));
    EXPECT_EQ(output[0], '\x3D');
    EXPECT_EQ(output[1], '\xD8');
    EXPECT_EQ(output[2], '\0');
    // With two bytes of room, one goes to the terminator, so only the first input byte is copied.
    char small[2];
    EXPECT_FALSE(KTAVConvertTextEncoding(input, 2, "UTF-16LE", small, sizeof(small), "UTF-8"));
    EXPECT_EQ(small[0], '\x3D');
    EXPECT_EQ(small[1], '\0');

    char out[8];
    // An unknown encoding name also ends in failure with the input copied.
    EXPECT_FALSE(KTAVConvertTextEncoding("abc", 3, "NO-SUCH-CODE", out, sizeof(out), "UTF-8"));
    EXPECT_STREQ(out, "abc");
    EXPECT_FALSE(KTAVConvertTextEncoding(nullptr, 3, "UTF-8", out, sizeof(out), "UTF-8"));
}

TEST(KTAVStringUtilsTest, ConversionOutputIsBoundByTheWorkArea)
{
    // The result of one conversion fits 4096 bytes or the conversion fails,
    // leaving a copy of the input.
    struct Case {
        size_t letters;
        bool converted;
    };
    const Case cases[] = {{4096, true}, {4097, false}};
    for (const Case& c : cases) {
        const std::string text(c.letters, 'a');
        // The output is twice the tested limit, so the refusal at 4097 letters can't come from a
        // lack of room here.
        std::vector<char> output(8192, 'x');
        EXPECT_EQ(KTAVConvertTextEncoding(text.data(), static_cast<int>(text.size()), "UTF-8", output.data(),
                                          output.size(), "UTF-8"),
                  c.converted)
            << c.letters;
        // The text is the same in both cases, once as the result and once as the copy, so only the
        // return value tells them apart.
        EXPECT_EQ(std::string(output.data()), text) << c.letters;
    }

    // 2,048 Cyrillic letters give 4,096 bytes of UTF-16; one more is too many.
    std::string cyrillic;
    for (int i = 0; i < 2048; ++i)
        cyrillic += "\xD0\x96";
    std::string out;
    ASSERT_TRUE(KTAVConvertTextEncodingToString(cyrillic.data(), static_cast<unsigned>(cyrillic.size()), "UTF-8",
                                                out, "UTF-16LE"));
    EXPECT_EQ(out.substr(0, 4), std::string("\x16\x04\x16\x04", 4));
    cyrillic += "\xD0\x96";
    // 2,049 letters would need 4,098 bytes.
    EXPECT_FALSE(KTAVConvertTextEncodingToString(cyrillic.data(), static_cast<unsigned>(cyrillic.size()), "UTF-8",
                                                 out, "UTF-16LE"));
    EXPECT_EQ(out, "");
}

TEST(KTAVStringUtilsTest, ConversionToStringRoundTripsText)
{
    std::string text;
    // Each round adds a two-byte and a three-byte character, 4,000 bytes in all, which stays under
    // the limit of 4,096.
    for (int i = 0; i < 800; ++i)
        text += "\xC3\xA9\xE2\x82\xAC";
    std::string out;
    ASSERT_TRUE(KTAVConvertTextEncodingToString(text.data(), static_cast<unsigned>(text.size()),
                                                "UTF-8", out, "UTF-8"));
    EXPECT_EQ(out, text);
    EXPECT_FALSE(KTAVConvertTextEncodingToString("\xC0\x80", 2, "UTF-8", out, "UTF-8"));
    // Failure clears the string, so the 4,000 bytes from the call before don't linger.
    EXPECT_EQ(out, "");
}

TEST(KTAVStringUtilsTest, SearchOperations)
{
    // An empty prefix or search text counts as found.
    EXPECT_TRUE(KTAVStringStartsWith("abc", ""));
    EXPECT_TRUE(KTAVStringStartsWith("abc", "ab"));
    EXPECT_FALSE(KTAVStringStartsWith("a", "ab"));
    EXPECT_TRUE(KTAVStringEndsWith("abc", "bc"));
    EXPECT_FALSE(KTAVStringEndsWith("abc", "ab"));
    EXPECT_TRUE(KTAVStringContains("abc", ""));
    EXPECT_FALSE(KTAVStringContains("", "a"));
    EXPECT_TRUE(KTAVStringContains("abc", "b"));
}

TEST(KTAVStringUtilsTest, Replace)
{
    // Inserted text isn't searched again; otherwise replacing a by aa would never end.
    EXPECT_EQ(KTAVStringReplaceAll("aaa", "a", "aa"), "aaaaaa");
    // An empty pattern leaves the text as it is.
    EXPECT_EQ(KTAVStringReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(KTAVStringReplaceAll("a-b-c", "-", ""), "abc");
    EXPECT_EQ(KTAVStringReplaceFirst("abcabc", "bc", "X"), "aXabc");
    EXPECT_EQ(KTAVStringReplaceFirst("abc", "z", "X"), "abc");
    EXPECT_EQ(KTAVStringReplaceFirst("abc", "", "X"), "abc");
}

TEST(KTAVStringUtilsTest, SplitAndJoin)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(KTAVStringSplit("a, b", ", "), (V{"a", "b"}));
    // Every separator ends a piece, even an empty one, so neighbouring and trailing separators
    // give empty strings, and an empty text gives one empty piece.
    EXPECT_EQ(KTAVStringSplit("a,,b", ","), (V{"a", "", "b"}));
    EXPECT_EQ(KTAVStringSplit("a,", ","), (V{"a", ""}));
    EXPECT_EQ(KTAVStringSplit("", ","), (V{""}));
    EXPECT_EQ(KTAVStringSplit("abc", ""), (V{"abc"}));
    // An empty piece at the front gets no separator after it, while one in the middle keeps both
    // of its own.
    EXPECT_EQ(KTAVStringJoin(V{"", "a", "b"}, ","), "a,b");
    EXPECT_EQ(KTAVStringJoin(V{"a", "", "b"}, ","), "a,,b");
    EXPECT_EQ(KTAVStringJoin(V{}, ","), "");
}

TEST(KTAVStringUtilsTest, URLEncodeString)
{
    EXPECT_EQ(KTAVURLEncodeString(""), "");
    // The encoding works byte by byte, so a two-byte character gives two escapes, and a space
    // becomes %20 rather than a plus sign.
    EXPECT_EQ(KTAVURLEncodeString("a b/\xC3\xA9"), "a%20b%2F%C3%A9");
}

} // namespace
