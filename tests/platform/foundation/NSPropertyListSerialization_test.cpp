/*
 * Parses property list XML from memory and from files and compares the result with JSON values,
 * where an empty optional means the input was refused. Plist wraps a fragment in the XML header
 * and root element, so each case spells out just the part it is about. The file test also captures
 * the log, because a file that cannot be read must be reported as well as refused.
 */
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/CTestUnreadableFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Inserts the body as it stands, without escaping. Callers write entities such as &amp; themselves
// and can pass broken markup on purpose.
std::string Plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

TEST(NSPropertyListSerializationTest, ReadsEveryValueKindAsJSON)
{
    const auto read = NSPropertyListSerialization::propertyListWithData(Plist(
        "<dict><key>s</key><string>text &amp; more</string><key>i</key><integer>-42</integer>"
        "<key>r</key><real>2.5</real><key>t</key><true/><key>f</key><false/>"
        "<key>a</key><array><string>x</string><dict/></array><key>d</key><date>2026-01-01T00:00:00Z</date>"
        "<key>e</key><string/></dict>"));
    ASSERT_TRUE(read);
    // JSON has no date type, so a date is expected back as its text. An empty string element gives
    // "" and an empty dict gives {}, not null.
    EXPECT_EQ(*read, nlohmann::json::parse(R"({"s": "text & more", "i": -42, "r": 2.5, "t": true, "f": false,
        "a": ["x", {}], "d": "2026-01-01T00:00:00Z", "e": ""})"));
}

TEST(NSPropertyListSerializationTest, RefusesWhatIsNoPropertyList)
{
    // Covers a key without a value, a value without a key, trailing text after a number, an
    // integer of about 1e20 that is past 64 bits, an unknown element and a root with no value in
    // it.
    for (const std::string& bad : {std::string("not xml"), Plist("<dict><key>k</key></dict>"),
                                   Plist("<dict><string>no key</string><string>v</string></dict>"),
                                   Plist("<integer>12x</integer>"), Plist("<integer>99999999999999999999</integer>"),
                                   Plist("<real>fast</real>"), Plist("<unknown/>"), Plist("")})
        EXPECT_EQ(NSPropertyListSerialization::propertyListWithData(bad), std::nullopt) << bad;
    EXPECT_EQ(NSPropertyListSerialization::propertyListWithContentsOfFile("/nonexistent/Info.plist"), std::nullopt);
}

TEST(NSPropertyListSerializationTest, RefusesNestingPastItsBound)
{
    // Every array that is opened is closed again, so the depth of 300 is the only ground for
    // refusing this input.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<array>";
    for (int i = 0; i < 300; ++i)
        deep += "</array>";
    EXPECT_EQ(NSPropertyListSerialization::propertyListWithData(Plist(deep)), std::nullopt);
}

// Read only from a regular file of a sensible size; anything else is told.
TEST(NSPropertyListSerializationTest, ReadsARegularFileAndTellsWhatIsNoRegularFileOfASensibleSize)
{
    CTestTemporaryFolder folder("pontaro-plist");
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before it is read below.
    std::ofstream(folder.Path("Info.plist")) << Plist("<dict><key>CFBundleName</key><string>Pontaro</string></dict>");
    EXPECT_EQ(NSPropertyListSerialization::propertyListWithContentsOfFile(folder.Path("Info.plist")),
              nlohmann::json::parse(R"({"CFBundleName": "Pontaro"})"));

    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        const std::string path = folder.Path(std::string(file.name) + ".plist");
        file.make(path);
        // Made anew in each pass and after the file is set up, so it holds just the messages of
        // the read that follows.
        NSLogTestingCapture log;
        EXPECT_EQ(NSPropertyListSerialization::propertyListWithContentsOfFile(path), std::nullopt) << file.name;
        // Compares the whole list, so a second message fails the test just as a missing one does.
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Could not read the property list " + path + ": " + file.why});
    }
}

} // namespace
