#include "engine/core/KTAVFileLogger.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/CTestTemporaryFolder.h"

namespace {

// '#' stands for one decimal digit, '*' (first character only) for any start;
// everything else matches itself.
bool Matches(const std::string& text, std::string pattern)
{
    std::string rest = text;
    if (!pattern.empty() && pattern[0] == '*') {
        pattern.erase(0, 1);
        if (rest.size() < pattern.size())
            return false;
        rest.erase(0, rest.size() - pattern.size());
    }
    if (rest.size() != pattern.size())
        return false;
    for (size_t i = 0; i < rest.size(); ++i) {
        const bool digit = rest[i] >= '0' && rest[i] <= '9';
        if (pattern[i] == '#' ? !digit : pattern[i] != rest[i])
            return false;
    }
    return true;
}

// A fresh folder under the temp folder, whose files get the modification
// times the test chooses.
class KTAVFileLoggerTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder.Path(name); }

    // Writes contents and dates the file secondsAgo seconds before now.
    void Write(const std::string& name, const std::string& contents, int secondsAgo = 0) const
    {
        std::ofstream(Path(name), std::ios::binary) << contents;
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = time(nullptr) - secondsAgo;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        utimensat(AT_FDCWD, Path(name).c_str(), times, 0);
    }

    std::string Read(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string DatedName(time_t when)
    {
        tm local{};
        localtime_r(&when, &local);
        char text[64];
        strftime(text, sizeof(text), "%Y-%m-%d %H-%M-%S", &local);
        return std::string(text) + ".log";
    }

    static std::string TraceName(int number)
    {
        char text[32];
        snprintf(text, sizeof(text), "Trace%02d.log", number);
        return text;
    }

    CTestTemporaryFolder folder{"ktavfilelogger"};
    const std::string root = folder.GetPath();
};

TEST_F(KTAVFileLoggerTest, OpenPrunesToNineAndCreatesADatedLog)
{
    for (int day = 1; day <= 12; ++day) {
        char name[64];
        snprintf(name, sizeof(name), "2020-01-%02d 10-00-00.log", day);
        Write(name, "old");
    }
    KTAVFileLogger logger;
    ASSERT_TRUE(logger.Open(root, "Recording_"));
    std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "2020-01-04 10-00-00.log");
    EXPECT_TRUE(Matches(names.back(), "####-##-## ##-##-##.log")) << names.back();
    EXPECT_EQ(logger.GetPath(), Path(names.back()));
}

TEST_F(KTAVFileLoggerTest, OpenCreatesAMissingFolderAndFailsCleanly)
{
    KTAVFileLogger logger;
    ASSERT_TRUE(logger.Open(Path("a/b/Recordings"), ""));
    EXPECT_TRUE(std::filesystem::is_directory(Path("a/b/Recordings")));
    logger.Close();

    Write("plain-file", "x");
    EXPECT_FALSE(logger.Open(Path("plain-file"), ""));
    EXPECT_FALSE(logger.IsOpen());
    logger.Log(0, "dropped");
}

TEST_F(KTAVFileLoggerTest, AnOpenTruncatesALogOfTheSameName)
{
    // Logs for this second and the next two, so the new one meets one of them.
    const time_t now = time(nullptr);
    for (int i = 0; i < 3; ++i)
        Write(DatedName(now + i), "earlier recording");

    KTAVFileLogger logger;
    ASSERT_TRUE(logger.Open(root, "Recording_"));
    const std::string path = logger.GetPath();
    EXPECT_TRUE(Matches(path, "*####-##-## ##-##-##.log")) << path;
    EXPECT_EQ(Names().size(), 3u);
    EXPECT_EQ(Read(path), "");
}

TEST_F(KTAVFileLoggerTest, LinesCarryTimeTagAndTextAndReachTheFileWhenItCloses)
{
    KTAVFileLogger logger;
    ASSERT_TRUE(logger.Open(root, ""));
    const std::string path = logger.GetPath();
    logger.Log(0, "error %d", 1);
    logger.Log(1, "warning");
    logger.Log(2, "info");
    logger.Log(7, "other");
    logger.Log(1, "%s", std::string(600, 'z').c_str());
    // The lines wait in the stream's buffer while the file is open.
    EXPECT_EQ(Read(path), "");
    logger.Close();

    std::istringstream in(Read(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u);
    const std::string stamp = "##:##:##.####  ";
    EXPECT_TRUE(Matches(lines[0], stamp + "ERR error 1")) << lines[0];
    EXPECT_TRUE(Matches(lines[1], stamp + "wrn warning")) << lines[1];
    EXPECT_TRUE(Matches(lines[2], stamp + "    info")) << lines[2];
    EXPECT_TRUE(Matches(lines[3], stamp + "    other")) << lines[3];
    EXPECT_EQ(lines[4].size(), 15u + 4u + 511u);

    logger.Log(0, "after close");
    EXPECT_EQ(Read(path).find("after close"), std::string::npos);
}

TEST_F(KTAVFileLoggerTest, RotateKeepsNineAndNumbersThemNewestFirst)
{
    // Trace files of an earlier run, each holding its age.
    for (int age = 1; age <= 10; ++age)
        Write(age == 10 ? "Trace.log" : TraceName(11 - age), std::to_string(age), age * 100);
    KTAVFileLogger::RotateLogFolder(root, "unused", 10);
    std::vector<std::string> expected;
    for (int number = 1; number <= 9; ++number)
        expected.push_back(TraceName(number));
    EXPECT_EQ(Names(), expected);
    for (int number = 1; number <= 9; ++number)
        EXPECT_EQ(Read(Path(TraceName(number))), std::to_string(number)) << number;
}

TEST_F(KTAVFileLoggerTest, RotateWithRoomOrNoMaximumDeletesNothing)
{
    struct Case {
        int files;
        int64_t maximum;
    };
    for (const Case& c : {Case{3, 10}, Case{12, 0}, Case{12, -1}}) {
        std::filesystem::remove_all(root);
        std::filesystem::create_directory(root);
        // Recording logs named by date, the oldest first.
        for (int i = 0; i < c.files; ++i)
            Write(DatedName(1600000000 + i * 86400), std::to_string(i), 1000 - i);
        KTAVFileLogger::RotateLogFolder(root, "", c.maximum);
        std::vector<std::string> expected;
        for (int number = 1; number <= c.files; ++number)
            expected.push_back(TraceName(number));
        EXPECT_EQ(Names(), expected) << c.files << " " << c.maximum;
        EXPECT_EQ(Read(Path(TraceName(1))), std::to_string(c.files - 1));
        EXPECT_EQ(Read(Path(TraceName(c.files))), "0");
    }
}

TEST_F(KTAVFileLoggerTest, RotateOnAMissingFolderCreatesIt)
{
    KTAVFileLogger::RotateLogFolder(Path("Log"), "", 10);
    EXPECT_TRUE(std::filesystem::is_directory(Path("Log")));
    EXPECT_TRUE(std::filesystem::is_empty(Path("Log")));
}

TEST_F(KTAVFileLoggerTest, PruneCountsEveryFileAndEqualTimesTakePart)
{
    Write("a.log", "a", 50);
    Write("b.log", "b", 50);
    Write("c.log", "c", 10);
    std::filesystem::create_directory(Path("Recordings"));
    KTAVFileLogger::PruneLogFolder(root, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Recordings", "c.log"}));
    KTAVFileLogger::PruneLogFolder(root, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Recordings"}));
}

TEST_F(KTAVFileLoggerTest, RenumberNamesEveryFileAndReplacesNothing)
{
    Write("notes.txt", "notes", 300);
    Write("2020-01-01 10-00-00.log", "recording", 250);
    Write("Trace07.log", "trace seven", 200);
    Write("Trace.log", "newest", 10);
    std::filesystem::create_directory(Path("Recordings"));
    KTAVFileLogger::RenumberLogFiles(root);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Recordings", "Trace01.log", "Trace02.log", "Trace03.log",
                                                 "Trace04.log"}));
    EXPECT_EQ(Read(Path("Trace01.log")), "newest");
    EXPECT_EQ(Read(Path("Trace02.log")), "trace seven");
    EXPECT_EQ(Read(Path("Trace03.log")), "recording");
    EXPECT_EQ(Read(Path("Trace04.log")), "notes");

    // A file left under an intermediate name by an interrupted run is never
    // written over: the file whose new name it holds keeps its own.
    std::filesystem::remove_all(root);
    std::filesystem::create_directory(root);
    Write("old.log", "old", 200);
    Write("Trace02.log_TEMP", "left over", 100);
    KTAVFileLogger::RenumberLogFiles(root);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Trace01.log", "old.log"}));
    EXPECT_EQ(Read(Path("Trace01.log")), "left over");
    EXPECT_EQ(Read(Path("old.log")), "old");
}

} // namespace
