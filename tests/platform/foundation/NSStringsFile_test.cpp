/*
 * Runs the strings table parser over a list of byte strings and compares each result with the
 * expected table, or with an empty optional where the file must be refused. The cases go through
 * one parameterized test; UTF16 builds the input for those in that encoding. Separate tests cover
 * reading from disk, where a file that cannot be read must give no table and one log message.
 */
#include "platform/foundation/NSStringsFile.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/CTestUnreadableFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Table = std::map<std::string, std::string>;

struct StringsCase {
    // Becomes part of the test's name, so it must be unique in the list and made of letters,
    // digits and underscores.
    const char* name;
    std::string bytes;
    // An empty table means the input was accepted and has no entries; an empty optional means it
    // was refused.
    std::optional<Table> expected;
};

// Puts the byte order mark first, then two bytes for each unit. A double quote, 0x22, becomes 22
// 00 in little endian and 00 22 in big endian.
std::string UTF16(const std::u16string& text, bool little)
{
    std::string bytes = little ? std::string("\xFF\xFE") : std::string("\xFE\xFF");
    for (char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += little ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

// GoogleTest finds this by argument lookup and prints the case name on a failure, in place of a
// dump of the struct's bytes.
void PrintTo(const StringsCase& c, std::ostream* os)
{
    *os << c.name;
}

class NSStringsFileCases : public testing::TestWithParam<StringsCase> {};

TEST_P(NSStringsFileCases, ReadsTheEntriesOrRefusesTheFile)
{
    EXPECT_EQ(NSStringsFile::dictionaryWithData(GetParam().bytes), GetParam().expected);
}

// In the escapes, \101 is octal for 65, the letter A, and two surrogate escapes in a row join into
// one character of four UTF-8 bytes. A lone surrogate escape is replaced by U+FFFD, yet malformed
// raw UTF-8 refuses the whole file. A key with no value stands for itself. One bad entry gives no
// table at all, even when other entries are good. The odd length case is a byte order mark
// followed by half a unit.
INSTANTIATE_TEST_SUITE_P(
    Formats, NSStringsFileCases,
    testing::Values(
        StringsCase{"Empty", "", Table{}},
        StringsCase{"CommentsAndSpace", "/* a\n * block */\n// a line\n\"k\" = \"v\"; // after\n", Table{{"k", "v"}}},
        StringsCase{"Escapes", R"("q\"b\\" = "l1\nl2\tt\101";)", Table{{"q\"b\\", "l1\nl2\ttA"}}},
        StringsCase{"UnicodeEscapes", R"("e" = "\U00e9\u2026\UD83D\UDE00";)",
                    Table{{"e", "\xC3\xA9\xE2\x80\xA6\xF0\x9F\x98\x80"}}},
        StringsCase{"LoneSurrogateIsReplaced", R"("s" = "\UD83Dx";)", Table{{"s", "\xEF\xBF\xBDx"}}},
        StringsCase{"UnquotedWordsAndKeyOnly", "key = value;\n\"same\";\n", Table{{"key", "value"}, {"same", "same"}}},
        StringsCase{"LaterEntryWins", "\"k\" = \"1\"; \"k\" = \"2\";", Table{{"k", "2"}}},
        StringsCase{"LiteralLineEndInText", "\"k\" = \"a\nb\";", Table{{"k", "a\nb"}}},
        StringsCase{"UTF8WithMark", "\xEF\xBB\xBF\"\xC3\xBC\" = \"\xE2\x80\xA6\";",
                    Table{{"\xC3\xBC", "\xE2\x80\xA6"}}},
        StringsCase{"UTF16Little", UTF16(u"\"Open\" = \"\u00d6ffnen\u2026\";", true),
                    Table{{"Open", "\xC3\x96"
                                   "ffnen\xE2\x80\xA6"}}},
        StringsCase{"UTF16Big", UTF16(u"\"a\" = \"b\";", false), Table{{"a", "b"}}},
        StringsCase{"UnterminatedText", "\"k\" = \"v;", std::nullopt},
        StringsCase{"MissingSemicolon", "\"k\" = \"v\"\n\"l\" = \"w\";", std::nullopt},
        StringsCase{"MissingValue", "\"k\" = ;", std::nullopt},
        StringsCase{"UnterminatedComment", "\"k\" = \"v\"; /* never ends", std::nullopt},
        StringsCase{"MalformedUTF8", "\"k\" = \"\xC3\";", std::nullopt},
        StringsCase{"OddUTF16Length", std::string("\xFF\xFE\x22", 3), std::nullopt},
        StringsCase{"StrayCharacter", "\"k\" = \"v\"; }", std::nullopt}),
    [](const testing::TestParamInfo<StringsCase>& info) { return std::string(info.param.name); });

TEST(NSStringsFileTest, AMissingFileGivesNoTable)
{
    // Nothing to read is not the same as an empty file: the empty input above gives a table
    // without entries.
    EXPECT_EQ(NSStringsFile::dictionaryWithContentsOfFile("/nonexistent/Localizable.strings"), std::nullopt);
}

// Read only from a regular file of a sensible size; anything else is told.
TEST(NSStringsFileTest, AFileThatIsNotARegularFileOfASensibleSizeIsToldAndGivesNoTable)
{
    CTestTemporaryFolder folder("pontaro-strings");
    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        const std::string path = folder.Path(std::string(file.name) + ".strings");
        file.make(path);
        // Created inside the loop, so messages from one kind of file cannot be counted for the
        // next.
        NSLogTestingCapture log;
        EXPECT_EQ(NSStringsFile::dictionaryWithContentsOfFile(path), std::nullopt) << file.name;
        // The message must name the path and give the reason that belongs to this kind of file.
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Could not read the strings table " + path + ": " + file.why});
    }
}

} // namespace
