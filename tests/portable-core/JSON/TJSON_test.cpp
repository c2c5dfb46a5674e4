#include "portable-core/JSON/TJSON.h"

#include "portable-core/JSON/CQJSONArray.h"
#include "portable-core/JSON/CQJSONReader.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/CTestUnreadableFiles.h"

namespace {

TEST(TJSONTest, InvalidMemberReadsAsDefaults)
{
    const TJSON object("{\"a\":1}");
    const TJSON missing = object.GetMember("b");
    EXPECT_FALSE(missing.IsValid());
    EXPECT_FALSE(missing.HasValue());
    EXPECT_EQ(missing.GetString(), "");
    EXPECT_EQ(missing.GetInt(), 0);
    EXPECT_FALSE(TJSON::Null().HasValue());
    EXPECT_TRUE(TJSON::Null().IsValid());
    testing::internal::CaptureStdout();
    missing.Dump("b", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "'b': <invalid>\n");
}

TEST(TJSONTest, MembersAreSharedUntilCloned)
{
    TJSON parent;
    TJSON child;
    parent.SetMember("child", child);
    child.SetInt("x", 1);
    EXPECT_EQ(parent.GetMember("child").GetMember("x").GetInt(), 1);

    const TJSON copy = parent.Clone();
    parent.GetMember("child").SetInt("x", 2);
    EXPECT_EQ(child.GetMember("x").GetInt(), 2);
    EXPECT_EQ(copy.GetMember("child").GetMember("x").GetInt(), 1);
    EXPECT_TRUE(copy != parent);
}

TEST(TJSONTest, CloneGoesThroughText)
{
    EXPECT_TRUE(TJSON::FromInt(5).Clone().IsObject());
    EXPECT_EQ(TJSON::FromInt(5).Clone().GetCount(), 0);
    EXPECT_TRUE(TJSON("[1,2]").Clone().IsArray());
    TJSON object;
    object.SetDouble("d", 100.0);
    EXPECT_TRUE(object.Clone().GetMember("d").IsInt());
}

// Arrays nested levels deep around the int 1.
TJSON NestedArrays(int levels)
{
    CQJSON* node = CQJSONCreateInt(1);
    for (int i = 0; i < levels; ++i) {
        CQJSON* outer = CQJSONCreateArray();
        outer->Append(node, true);
        node = outer;
    }
    return TJSON(node, true);
}

TEST(TJSONTest, CloneCopiesWholeOrNotAtAll)
{
    // The reader takes the outermost container and kCQJSONMaxDepth below it.
    const TJSON deepest = NestedArrays(kCQJSONMaxDepth + 1);
    const TJSON copy = deepest.Clone();
    EXPECT_TRUE(copy == deepest);
    EXPECT_NE(copy.GetNode(), deepest.GetNode());

    for (const int levels : {kCQJSONMaxDepth + 2, 100000}) {
        const TJSON tooDeep = NestedArrays(levels);
        const TJSON refused = tooDeep.Clone();
        EXPECT_FALSE(refused.IsValid()) << levels;
    }
}

TEST(TJSONTest, TextConstructor)
{
    const TJSON array("  [1,2]");
    ASSERT_TRUE(array.IsArray());
    EXPECT_EQ(array.GetCount(), 2);
    EXPECT_TRUE(TJSON("5").IsObject());
    EXPECT_TRUE(TJSON("").IsObject());
    EXPECT_TRUE(TJSON(static_cast<const char*>(nullptr)).IsObject());
    EXPECT_EQ(TJSON::FromObjectText("[1]").GetCount(), 0);
}

TEST(TJSONTest, AssignmentAndEquality)
{
    TJSON a("{\"x\":[1,{\"y\":true}]}");
    TJSON b("{ \"x\" : [ 1 , { \"y\" : TRUE } ] }");
    EXPECT_TRUE(a == b);
    TJSON c;
    c = a;
    c = c;
    EXPECT_EQ(c.GetNode(), a.GetNode());
    EXPECT_EQ(a.GetNode()->GetRefCount(), 2);
}

TEST(TJSONTest, SettersAndAppendersNeedTheRightKind)
{
    TJSON array = TJSON::EmptyArray();
    array.SetInt("x", 1);
    EXPECT_EQ(array.GetCount(), 0);
    array.AppendBool(true);
    array.AppendInt(2);
    array.AppendDouble(0.5);
    array.AppendString("s");
    EXPECT_EQ(array.ToString(nullptr), "[true,2,0.5,\"s\"]");
    EXPECT_TRUE(array.ContainsElement(TJSON::FromString("s")));
    EXPECT_FALSE(array.ContainsElement(TJSON::FromDouble(2)));
    array.RemoveElement(9);
    array.RemoveElement(0);
    EXPECT_EQ(array.GetElement(0).GetInt(), 2);

    TJSON object;
    object.AppendInt(1);
    EXPECT_EQ(object.GetCount(), 0);
    object.SetDate("when", 1234, -500);
    int offset = 0;
    EXPECT_EQ(object.GetMember("when").GetDate(&offset), 1234);
    EXPECT_EQ(offset, -500);
    EXPECT_EQ(object.GetMemberNames(), std::vector<std::string>{"when"});
}

TEST(TJSONTest, DumpWritesOneLinePerValue)
{
    const TJSON value("{\"b\":[\"s\",1.5],\"a\":true,\"n\":null}");
    testing::internal::CaptureStdout();
    value.Dump("", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Object=3 \n"
              "\t'a': Bool=1 \n"
              "\t'b': Array=2 \n"
              "\t\t'#0': String='s' \n"
              "\t\t'#1': Double=1.500000 \n"
              "\t'n': \n");
}

TEST(TJSONTest, SelfCheckFindsNoMismatch)
{
    testing::internal::CaptureStdout();
    TJSON::SelfCheck();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("# of elements in array: 10\n"), std::string::npos);
    EXPECT_NE(out.find("# of elements in root: 9\n"), std::string::npos);
    EXPECT_EQ(out.find("MISMATCH"), std::string::npos);
}

class TJSONFileTest : public testing::Test {
protected:
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        DIR* dir = opendir(mTemporary.GetPath().c_str());
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        closedir(dir);
        return names;
    }
    std::string Path(const std::string& name) const { return mTemporary.Path(name); }
    void WriteRaw(const std::string& name, const std::string& text) const
    {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string ReadRaw(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    CTestTemporaryFolder mTemporary{"tjson-test"};
};

TEST_F(TJSONFileTest, WritesLaidOutSortedTextAndReadsItBack)
{
    TJSON settings;
    settings.SetString("zeta", "last");
    settings.SetInt("alpha", 1);
    ASSERT_TRUE(TJSONWriteFile(Path("Settings.json"), settings));
    EXPECT_EQ(ReadRaw("Settings.json"), "{\n\t\"alpha\":1,\n\t\"zeta\":\"last\"\n}");
    EXPECT_EQ(Entries(), std::vector<std::string>{"Settings.json"});

    TJSON read = TJSON::EmptyArray();
    bool whole = false;
    ASSERT_TRUE(TJSONReadFile(Path("Settings.json"), read, &whole));
    EXPECT_TRUE(whole);
    EXPECT_TRUE(read == settings);
}

TEST_F(TJSONFileTest, RewriteReplacesTheFileWhole)
{
    WriteRaw("Settings.json", std::string(5000, ' ') + "{\"old\":1}");
    TJSON settings;
    settings.SetInt("new", 2);
    ASSERT_TRUE(TJSONWriteFile(Path("Settings.json"), settings));
    EXPECT_EQ(ReadRaw("Settings.json"), "{\n\t\"new\":2\n}");
    EXPECT_EQ(Entries().size(), 1u);
}

// The id of a process that has ended (and been reaped).
pid_t EndedProcess()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

TEST_F(TJSONFileTest, AWriteRemovesTemporariesThatEndedWritersLeft)
{
    const std::string dead = std::to_string(EndedProcess());
    WriteRaw("Settings.json.tmp" + dead + "-0", "{\"half\":");
    WriteRaw("Settings.json.tmp" + dead + "-17", "");
    // Kept: this process's own, one still locked by its writer (as one in
    // another process namespace would be), one of another file, and names
    // that are no temporary of ours.
    const std::string own = "Settings.json.tmp" + std::to_string(getpid()) + "-999999";
    WriteRaw(own, "{");
    const std::string locked = "Settings.json.tmp" + dead + "-3";
    WriteRaw(locked, "{");
    const int lockFd = open(Path(locked).c_str(), O_RDONLY);
    ASSERT_EQ(flock(lockFd, LOCK_EX), 0);
    const std::vector<std::string> others = {"Other.json.tmp" + dead + "-0", "Settings.json.tmpx-1",
                                             "Settings.json.tmp" + dead};
    for (const std::string& name : others)
        WriteRaw(name, "x");

    TJSON value;
    value.SetInt("a", 1);
    ASSERT_TRUE(TJSONWriteFile(Path("Settings.json"), value));
    std::vector<std::string> expected = others;
    expected.insert(expected.end(), {"Settings.json", own, locked});
    std::vector<std::string> entries = Entries();
    std::sort(entries.begin(), entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);

    // Once its writer lets go, the next write takes it away.
    close(lockFd);
    ASSERT_TRUE(TJSONWriteFile(Path("Settings.json"), value));
    EXPECT_FALSE(std::ifstream(Path(locked)).good());
}

TEST_F(TJSONFileTest, ARunningWritersTemporaryIsLeftAlone)
{
    // A child process stands for a writer still at work on its temporary.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const std::string name = Path("Settings.json.tmp" + std::to_string(getpid()) + "-0");
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        char byte = fd >= 0 ? 1 : 0;
        (void)!write(ready[1], &byte, 1);
        (void)!read(release[0], &byte, 1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);
    const std::string working = "Settings.json.tmp" + std::to_string(writer) + "-0";

    TJSON value;
    ASSERT_TRUE(TJSONWriteFile(Path("Settings.json"), value));
    EXPECT_TRUE(std::ifstream(Path(working)).good());

    (void)!write(release[1], &byte, 1);
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(TJSONWriteFile(Path("Settings.json"), value));
    EXPECT_FALSE(std::ifstream(Path(working)).good());
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

TEST_F(TJSONFileTest, WriteIntoMissingFolderFailsCleanly)
{
    EXPECT_FALSE(TJSONWriteFile(Path("no/such/Settings.json"), TJSON()));
    EXPECT_TRUE(Entries().empty());
}

TEST_F(TJSONFileTest, ReadsArraysAndRefusesEmptyFiles)
{
    WriteRaw("array.json", " [1,2,3]\n");
    TJSON out;
    ASSERT_TRUE(TJSONReadFile(Path("array.json"), out));
    EXPECT_TRUE(out.IsArray());
    EXPECT_EQ(out.GetCount(), 3);

    WriteRaw("empty.json", "");
    TJSON kept("{\"k\":1}");
    CQJSON* before = kept.GetNode();
    EXPECT_FALSE(TJSONReadFile(Path("empty.json"), kept));
    EXPECT_EQ(kept.GetNode(), before);
    EXPECT_FALSE(TJSONReadFile(Path("missing.json"), kept));
    EXPECT_EQ(kept.GetNode(), before);
}

TEST_F(TJSONFileTest, DamagedFileIsReadButReportedAsNotWhole)
{
    struct Case {
        const char* text;
        const char* compact;
    };
    const Case cases[] = {
        {"{\"a\":1,\"b\":", "{\"a\":1}"},
        {"{\"a\":1}{\"b\":2}", "{\"a\":1}"},
        {"{\"a\":nan,\"b\":1}", "{}"},
        {"garbage", "{}"},
    };
    for (const Case& c : cases) {
        WriteRaw("damaged.json", c.text);
        TJSON out;
        bool whole = true;
        ASSERT_TRUE(TJSONReadFile(Path("damaged.json"), out, &whole)) << c.text;
        EXPECT_FALSE(whole) << c.text;
        EXPECT_EQ(out.ToString(nullptr), c.compact);
    }
    WriteRaw("nul.json", std::string("{\"a\":1}\0", 8));
    TJSON out;
    bool whole = true;
    ASSERT_TRUE(TJSONReadFile(Path("nul.json"), out, &whole));
    EXPECT_FALSE(whole);
}

// None of these may hang the reader or make it allocate without bound.
TEST_F(TJSONFileTest, OnlyRegularFilesWithinTheBoundAreRead)
{
    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        file.make(Path(file.name));
        TJSON kept("{\"k\":1}");
        CQJSON* before = kept.GetNode();
        int readError = 0;
        EXPECT_FALSE(TJSONReadFile(Path(file.name), kept, nullptr, &readError)) << file.name;
        EXPECT_EQ(PosixReadFileErrorText(readError), file.why) << file.name;
        EXPECT_EQ(kept.GetNode(), before) << file.name;
    }
}

// Text nested deeper than the reader reads is told apart from damaged text.
TEST_F(TJSONFileTest, TextNestedTooDeepIsToldApart)
{
    auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    struct Case {
        const char* name;
        std::string text;
        bool whole;
        bool tooDeep;
    };
    const Case cases[] = {
        {"member 100000 deep", "{\"a\":" + nested(100000) + "}", false, true},
        {"array 100000 deep", nested(100000), false, true},
        {"member at the limit", "{\"a\":" + nested(kCQJSONMaxDepth) + "}", true, false},
        {"member one past the limit", "{\"a\":" + nested(kCQJSONMaxDepth + 1) + "}", false, true},
        {"cut short", "{\"a\":[[1", false, false},
    };
    for (const Case& c : cases) {
        WriteRaw("deep.json", c.text);
        TJSON out;
        bool whole = !c.whole;
        bool tooDeep = !c.tooDeep;
        ASSERT_TRUE(TJSONReadFile(Path("deep.json"), out, &whole, nullptr, &tooDeep)) << c.name;
        EXPECT_EQ(whole, c.whole) << c.name;
        EXPECT_EQ(tooDeep, c.tooDeep) << c.name;
    }
}

TEST_F(TJSONFileTest, InvalidUTF8PathIsRefusedWithoutTouchingTheDisk)
{
    const std::string bad = Path("bad\xFF.json");
    EXPECT_FALSE(TJSONWriteFile(bad, TJSON()));
    TJSON out;
    EXPECT_FALSE(TJSONReadFile(bad, out));
    EXPECT_TRUE(Entries().empty());
}

} // namespace
