/*
 * Checks CLogText, a text that starts in an inline store and moves to the heap when it outgrows
 * it. The tests follow the length, the capacity and the store in use through appending,
 * formatting, truncating, copying and moving. They also fix how null pointers, negative counts and
 * oversized output are treated. The last tests append Core Foundation objects, which the caller
 * creates and releases itself.
 */
#include "portable-core/text/CLogText.h"

#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CLogText, NewTextIsEmptyInline) {
    CLogText text;
    EXPECT_EQ(text.GetLength(), 0);
    EXPECT_EQ(text.GetCapacity(), 127);
    EXPECT_TRUE(text.UsesInlineStore());
    EXPECT_STREQ(text.GetText(), "");
}

TEST(CLogText, AppendPastInlineStoreMovesToHeapWithDoubledCapacity) {
    const std::string base(126, 'x');
    CLogText text(base.c_str());
    EXPECT_TRUE(text.UsesInlineStore());
    // Append leaves the inline store once the length would reach the capacity: 126 + 1 is no
    // longer below 127, so the capacity doubles to 254.
    text.Append("y", 1);
    EXPECT_FALSE(text.UsesInlineStore());
    EXPECT_EQ(text.GetCapacity(), 254);
    EXPECT_EQ(text.GetLength(), 127);
    EXPECT_EQ(std::string(text.GetText()), base + "y");
}

TEST(CLogText, AppendForms) {
    CLogText text("ab");
    // A null text with a positive count appends that many spaces, which makes padding possible
    // without a source string.
    text.Append(nullptr, 3);
    EXPECT_STREQ(text.GetText(), "ab   ");
    // Between them these two calls add xyz just once, so a count of zero and a negative one are
    // not treated alike. The length ends at 2 + 3 + 3 = 8.
    text.Append("xyz", 0);
    text.Append("xyz", -7);
    EXPECT_STREQ(text.GetText(), "ab   xyz");
    text.Append(nullptr, -1);
    EXPECT_EQ(text.GetLength(), 8);
}

TEST(CLogText, AppendCStringNamesNull) {
    CLogText text;
    const char* name = "frame";
    const char* missing = nullptr;
    text.AppendCString(name);
    text.Append(" ");
    // Here null becomes a visible mark, where Append would have taken it as padding or nothing.
    text.AppendCString(missing);
    EXPECT_STREQ(text.GetText(), "frame <null>");
}

TEST(CLogText, ConstructorHonoursMinimumCapacity) {
    CLogText text("abc", 500);
    // The requested minimum is taken as it is, not rounded up to a doubling of 127.
    EXPECT_EQ(text.GetCapacity(), 500);
    EXPECT_STREQ(text.GetText(), "abc");
    CLogText fromNull(nullptr);
    EXPECT_EQ(fromNull.GetLength(), 0);
}

TEST(CLogText, TruncateNeverLengthens) {
    CLogText text("0123456789");
    // A length beyond the end leaves the text alone, and a negative one counts as zero.
    text.Truncate(200);
    EXPECT_STREQ(text.GetText(), "0123456789");
    text.Truncate(4);
    EXPECT_STREQ(text.GetText(), "0123");
    text.Truncate(-5);
    EXPECT_STREQ(text.GetText(), "");
}

TEST(CLogText, AppendHex128) {
    CLogText text;
    const uint32_t words[4] = {1, 2, 3, 0xABCDEF01};
    text.AppendHex128(words);
    EXPECT_STREQ(text.GetText(), "00000001-00000002-00000003-ABCDEF01");
    // Four words of eight upper-case digits plus three hyphens make 35 characters; small words
    // keep their leading zeros.
    EXPECT_EQ(text.GetLength(), 35);
}

TEST(CLogText, AppendFormatGrowsForLongOutput) {
    CLogText text("n=");
    const std::string big(300, 'z');
    const int added = text.AppendFormat(400, "%d %s", 42, big.c_str());
    // The result counts only what was added: three characters for the number and the space, then
    // 300, without the two already there.
    EXPECT_EQ(added, 303);
    EXPECT_EQ(std::string(text.GetText()), "n=42 " + big);
}

// The size limit is the larger of maxLength + 1 and the free space minus one.
TEST(CLogText, AppendFormatCutsAtItsLimit) {
    struct Case {
        int existing;   // characters already in the inline text (capacity 127)
        int maxLength;
        int formatted;  // characters the format produces
        int added;
    };
    // The limit includes the terminator. In the first row it is the larger of 11 and 126, so 125
    // characters fit; in the last it is the larger of 64 and 62, so 63 of the 70 do. The last two
    // rows fill the text to 127 characters and still stay inline, where Append would have moved to
    // the heap.
    const Case cases[] = {
        {0, 10, 300, 125},   // more than asked for: cut to the free space less two
        {63, 63, 63, 63},    // free space maxLength + 1: all that was asked for fits
        {64, 63, 63, 63},    // free space maxLength: the same
        {64, 63, 70, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.existing << " + " << c.maxLength << " of " << c.formatted);
        CLogText text(std::string(static_cast<size_t>(c.existing), 'p').c_str());
        const std::string formatted(static_cast<size_t>(c.formatted), 'q');
        EXPECT_EQ(text.AppendFormat(c.maxLength, "%s", formatted.c_str()), c.added);
        EXPECT_EQ(text.GetCapacity(), 127);
        EXPECT_EQ(std::string(text.GetText()),
                  std::string(static_cast<size_t>(c.existing), 'p') + std::string(static_cast<size_t>(c.added), 'q'));
    }
}

TEST(CLogText, InPlaceFormattingNeverGrows) {
    const std::string full(126, 'a');
    CLogText text(full.c_str());
    // Five digits don't fit behind 126 characters, so nothing is added, not even a part, and the
    // result is 0.
    EXPECT_EQ(text.AppendFormatInPlace("%d", 12345), 0);
    EXPECT_EQ(text.GetCapacity(), 127);
    EXPECT_EQ(text.GetLength(), 126);

    CLogText small;
    EXPECT_EQ(small.AppendFormatInPlace("%d-%s", 7, "x"), 3);
    EXPECT_STREQ(small.GetText(), "7-x");
    // SetFormat replaces the earlier text rather than adding to it.
    EXPECT_EQ(small.SetFormat("v%d", 9), 2);
    EXPECT_STREQ(small.GetText(), "v9");
}

TEST(CLogText, CopyAndMoveKeepCharacters) {
    const std::string longText(300, 'h');
    CLogText heap(longText.c_str());
    CLogText copy(heap);
    EXPECT_TRUE(copy == heap);
    EXPECT_NE(copy.GetText(), heap.GetText());

    // The address has to be noted before the move, since afterwards heap no longer holds this
    // buffer.
    const char* heapBuffer = heap.GetText();
    CLogText moved(std::move(heap));
    EXPECT_EQ(moved.GetText(), heapBuffer);  // the heap buffer is taken over
    EXPECT_TRUE(moved.Equals(longText.c_str()));
    EXPECT_EQ(heap.GetLength(), 0);  // NOLINT(bugprone-use-after-move)

    CLogText inlineText("short");
    // Inline characters live inside the object itself, so here a move has no buffer to take over
    // and the new text uses its own store.
    CLogText movedInline(std::move(inlineText));
    EXPECT_TRUE(movedInline.UsesInlineStore());
    EXPECT_STREQ(movedInline.GetText(), "short");

    CLogText target("old");
    // The target starts inline and has to grow for the 300 characters.
    target = moved;
    EXPECT_TRUE(target.Equals(longText.c_str()));
    target = target;  // self-assignment changes nothing
    EXPECT_TRUE(target.Equals(longText.c_str()));
    target = CLogText("tiny");
    EXPECT_TRUE(target.Equals("tiny"));
}

TEST(CLogText, EqualityComparesLengthAndBytes) {
    CLogText a("abc");
    EXPECT_TRUE(a.Equals("abc"));
    EXPECT_FALSE(a.Equals("abcd"));
    EXPECT_FALSE(a.Equals("abd"));
    // Null compares equal to an empty text.
    EXPECT_TRUE(CLogText().Equals(nullptr));
    EXPECT_FALSE(a == CLogText("ab"));
}

}  // namespace

namespace {

TEST(CLogText, AppendCFStringAppendsTheWholeTextInUTF8) {
    CLogText text("<");
    text.AppendCFString(nullptr);
    const std::string ascii(600, 'a');
    CFStringRef longString = CFStringCreateWithCString(kCFAllocatorDefault, ascii.c_str(), kCFStringEncodingUTF8);
    text.AppendCFString(longString);
    // One character from the constructor plus 600; the null string before them added nothing.
    EXPECT_EQ(text.GetLength(), 601);
    CFRelease(longString);
    // Characters that take three bytes each are not cut off.
    CFStringRef wide = CFStringCreateWithCString(kCFAllocatorDefault, "\xE6\x97\xA5\xE6\x9C\xAC", kCFStringEncodingUTF8);
    CLogText japanese;
    // Two characters need six bytes here, so room reckoned from the character count would be too
    // small.
    japanese.AppendCFString(wide);
    EXPECT_TRUE(japanese.Equals("\xE6\x97\xA5\xE6\x9C\xAC"));
    CFRelease(wide);
}

TEST(CLogText, AppendCFDescriptionAppendsWhatTheObjectSaysOfItself) {
    CLogText text;
    text.AppendCFDescription(nullptr);
    EXPECT_TRUE(text.IsEmpty());
    text.AppendCFDescription(CFSTR("plugin"));
    EXPECT_TRUE(text.Equals("plugin"));
    const int64_t value = 42;
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &value);
    text.AppendCFDescription(number);
    // A string describes itself by its bare characters, without quotes, and a number by its
    // digits.
    EXPECT_TRUE(text.Equals("plugin42"));
    CFRelease(number);
}

} // namespace
