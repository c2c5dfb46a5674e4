/*
 * Checks the LED commands that reach a simulated board over I2C, and the reading of .ani text
 * files into records and then into the animation table. Such a file has four number lines
 * (animation number, second value, third value, frame count) and then one line per frame; the
 * animation number, not the file name, picks the table slot. The folder last read is remembered
 * outside any object, so a file name depends on which read came before. The last test joins both
 * halves: the first pattern selection creates the helper and reads the files, and the second only
 * sends commands.
 */
#include "engine/usb/chip/KX200_Mac_LEDHelper.h"

#include "engine/usb/chip/KX200_LEDAnimationFile.h"
#include "engine/usb/chip/KX200_Mac_I2C_IO.h"
#include "engine/usb/chip/KX200_Mac_MCUCommands.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/CTestUnreadableFiles.h"

#include "SimulatedChipBoard.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Commands = std::vector<std::vector<uint8_t>>;

// 14 pairs, each followed by one blank, then the duration.
std::string FrameLine(const std::string& duration, char separator = ' ')
{
    // Two digits and a separator, 14 times, take 42 characters, so the duration starts at offset
    // 42. The last pair is in lower case, which the parser must accept as well.
    const char* pairs[14] = {"FF", "00", "00", "FF", "00", "00", "FF", "00", "00", "FF", "00", "00", "00", "0a"};
    std::string line;
    for (const char* pair : pairs)
        line += std::string(pair) + separator;
    return line + duration;
}

void WriteFile(const std::string& path, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the text can be read back at
    // once. Binary mode keeps the line feeds as they are.
    std::ofstream(path, std::ios::binary) << text;
}

TEST(LEDHelperTest, PatternsOutsideTheTableAreShownAs16)
{
    SimulatedChipBoard board;
    KX200_Mac_LEDHelper helper(&board.context.EnsureI2C());
    // The table covers 1 to 26. Each selection sends command 7 first and then command 6 with the
    // checked number.
    const std::pair<int, uint8_t> cases[] = {{0, 16}, {27, 16}, {-3, 16}, {1, 1}, {26, 26}, {3, 3}};
    for (const auto& [pattern, sent] : cases) {
        board.fabric.ledCommands.clear();
        EXPECT_TRUE(helper.SetPattern(pattern));
        EXPECT_EQ(board.fabric.ledCommands, (Commands{{7}, {6, sent}})) << pattern;
    }
    EXPECT_EQ(helper.CheckPattern(12), 12);
    EXPECT_EQ(helper.CheckPattern(99), 16);
}

TEST(LEDHelperTest, AHelperWithoutI2CSendsNothing)
{
    // With no I2C object the calls report failure instead of using the null pointer.
    KX200_Mac_LEDHelper helper(nullptr);
    EXPECT_FALSE(helper.SetPattern(3));
    EXPECT_FALSE(helper.SendCommand7());
}

TEST(LEDHelperTest, CommandsCarryTheirCodeAndData)
{
    SimulatedChipBoard board;
    KX200_Mac_MCUCommands commands(&board.context.EnsureI2C());
    commands.Command00(0x42);
    commands.Command04(0x1234);
    commands.Command09();
    // The temporary array lives until the call returns, which is long enough to take the answer.
    // Only the code byte shows up in ledCommands, because the rest of this command is a read.
    commands.Command13(std::array<uint8_t, 10>{}.data());
    const uint8_t block[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    commands.Command03(block);
    KX200_LEDFrame frame;
    frame.data[0] = 0xAB;
    frame.data[13] = 0xCD;
    commands.Command05(frame);
    ASSERT_EQ(board.fabric.ledCommands.size(), 6u);
    EXPECT_EQ(board.fabric.ledCommands[0], (std::vector<uint8_t>{0, 0x42}));
    // The 16-bit value goes out low byte first.
    EXPECT_EQ(board.fabric.ledCommands[1], (std::vector<uint8_t>{4, 0x34, 0x12}));
    EXPECT_EQ(board.fabric.ledCommands[2], (std::vector<uint8_t>{9}));
    EXPECT_EQ(board.fabric.ledCommands[3], (std::vector<uint8_t>{13}));
    EXPECT_EQ(board.fabric.ledCommands[4].size(), 17u);
    EXPECT_EQ(board.fabric.ledCommands[4][16], 16);
    // One code byte and the 14 data bytes; the frame's duration is not sent.
    EXPECT_EQ(board.fabric.ledCommands[5].size(), 15u);
    EXPECT_EQ(board.fabric.ledCommands[5][1], 0xAB);
    EXPECT_EQ(board.fabric.ledCommands[5][14], 0xCD);
}

TEST(LEDHelperTest, Command13FillsItsBufferOnlyFromAReadThatWorked)
{
    SimulatedChipBoard board;
    KX200_Mac_MCUCommands commands(&board.context.EnsureI2C());
    std::array<uint8_t, 10> buffer;
    // A known fill, so that a byte stored in spite of the failed read would show.
    buffer.fill(0x77);
    // The write of the code goes through; the read after it fails.
    board.fabric.failAt = {board.fabric.GetTransfers().size() + 1};
    // With n transfers made before this call, transfer n is the write and n + 1, marked to fail
    // above, is the read.
    commands.Command13(buffer.data());
    ASSERT_EQ(board.fabric.ledCommands, (Commands{{13}}));
    for (uint8_t byte : buffer)
        EXPECT_EQ(byte, 0x77);
}

class AnimationFileTest : public ::testing::Test {
protected:
    // Each call replaces the text of the same x.ani, so a test can try several texts in turn.
    bool Read(const std::string& text, KX200_LEDAnimationFile& record)
    {
        WriteFile(folder.Path("x.ani"), text);
        return KX200_ReadAnimationFile(folder.Path("x.ani"), &record);
    }

    CTestTemporaryFolder folder{"ani"};
};

TEST_F(AnimationFileTest, FrameLinesGiveBytesAndDuration)
{
    KX200_LEDAnimationFile record;
    // The second frame line has '|' between its pairs, blanks before the duration, letters after
    // it and no line feed at the end. It is still accepted, and its duration reads as 9.
    ASSERT_TRUE(Read("7\n-5\n70000\n2\n" + FrameLine("100") + "\n" + FrameLine("  9xyz", '|'), record));
    EXPECT_EQ(record.animationNumber, 7);
    EXPECT_EQ(record.secondValue, -5);
    // Only the low 16 bits are kept: 70000 - 65536 is 4464.
    EXPECT_EQ(record.thirdValue, static_cast<int16_t>(70000 & 0xFFFF));
    ASSERT_EQ(record.frames.size(), 2u);
    const uint8_t expected[14] = {0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0x0A};
    for (const KX200_LEDFrame& frame : record.frames) {
        EXPECT_EQ(0, std::memcmp(frame.data, expected, 14));
        EXPECT_EQ(frame.dataSize, 14);
    }
    EXPECT_EQ(FrameLine("100").size(), 45u);
    EXPECT_EQ(record.frames[0].duration, 100);
    EXPECT_EQ(record.frames[1].duration, 9);
}

TEST_F(AnimationFileTest, FilesThatAreShortDamagedOrOutOfRangeAreRefused)
{
    // All 501 lines are well formed and match the announced count, so it is the limit of 500 that
    // refuses this file.
    std::string longFrames = "3\n0\n0\n501\n";
    for (int i = 0; i < 501; ++i)
        longFrames += FrameLine("1") + "\n";
    // The first row stops after 42 characters, where the duration would start. A frame count of 1
    // with no line feed is refused, while a count of 0 in the same form is accepted in
    // EdgeFilesThatAreAccepted, as no frame has to follow it.
    const std::pair<const char*, std::string> refused[] = {
        {"a 42-character frame line", "3\n0\n0\n1\n" + FrameLine("")},
        {"frame count line last without a line feed", "3\n0\n0\n1"},
        {"ends before line 3", "3\n0\n"},
        {"negative frame count", "3\n0\n0\n-1\n"},
        {"fewer frames than announced", "3\n0\n0\n2\n" + FrameLine("5") + "\n"},
        {"number 0", "0\n0\n0\n0\n"},
        {"number 27", "27\n0\n0\n0\n"},
        {"number not a number", "x\n0\n0\n0\n"},
        {"more than 500 frames", longFrames},
        {"empty", ""},
    };
    for (const auto& [name, text] : refused) {
        KX200_LEDAnimationFile record;
        EXPECT_FALSE(Read(text, record)) << name;
    }
    KX200_LEDAnimationFile record;
    EXPECT_FALSE(KX200_ReadAnimationFile(folder.GetPath(), &record)) << "a folder";
    EXPECT_FALSE(KX200_ReadAnimationFile(folder.Path("missing.ani"), &record));
    EXPECT_FALSE(KX200_ReadAnimationFile(folder.Path("x.ani"), nullptr));
}

// Neither waited on nor read as one endless line: told and refused.
TEST_F(AnimationFileTest, AFileThatIsNotARegularFileOfASensibleSizeIsToldAndRefused)
{
    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        const std::string path = folder.Path(std::string(file.name) + ".ani");
        file.make(path);
        // Starts after the file is made, so it holds only what the read logs: exactly one message
        // with the path and the reason.
        NSLogTestingCapture log;
        KX200_LEDAnimationFile record;
        EXPECT_FALSE(KX200_ReadAnimationFile(path, &record)) << file.name;
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Could not read the LED animation " + path + ": " + file.why});
    }
}

TEST_F(AnimationFileTest, EdgeFilesThatAreAccepted)
{
    KX200_LEDAnimationFile record;
    EXPECT_TRUE(Read("3\n0\n0\n0", record)) << "frame count 0, nothing after it";
    EXPECT_TRUE(record.frames.empty());
    KX200_LEDAnimationFile oneDigit;
    // 42 characters of pairs and a single digit; one character less is refused.
    EXPECT_TRUE(Read("3\n0\n0\n1\n" + FrameLine("8"), oneDigit)) << "43 characters, last one a digit";
    ASSERT_EQ(oneDigit.frames.size(), 1u);
    EXPECT_EQ(oneDigit.frames[0].duration, 8);
}

TEST_F(AnimationFileTest, FileNamesFollowTheLastFolderRead)
{
    // The folder has no animation files, yet its path is remembered. The slash at its end is not
    // doubled in the names.
    KX200_ReadAllAnimations(folder.GetPath() + "/");
    EXPECT_EQ(KX200_LEDAnimationFileName(5), folder.GetPath() + "/05.ani");
    EXPECT_EQ(KX200_LEDAnimationFileName(26), folder.GetPath() + "/26.ani");
    // 27 is past the last pattern and gets an empty name, not 27.ani.
    EXPECT_EQ(KX200_LEDAnimationFileName(27), "");
}

TEST_F(AnimationFileTest, TheTableTakesEachFileByItsOwnNumber)
{
    // 07.ani holds number 3, so it fills slot 2 (number - 1) and leaves slot 6 unloaded. 09.ani
    // holds 99, which is outside 1 to 26, and is left out without spoiling the other files.
    WriteFile(folder.Path("07.ani"), "3\n9\n4\n1\n" + FrameLine("50") + "\n");
    WriteFile(folder.Path("02.ani"), "2\n0\n0\n0\n");
    WriteFile(folder.Path("06.ani"), "6\n0\n0\n2\n" + FrameLine("1") + "\n" + FrameLine("2") + "\n");
    WriteFile(folder.Path("09.ani"), "99\n0\n0\n0\n");
    // Reading files needs no I2C, so a null pointer will do.
    KX200_Mac_LEDHelper helper(nullptr);
    std::unique_ptr<KX200_LEDAnimationTable> table = helper.ReadAnimations(folder.GetPath());
    ASSERT_TRUE(table);
    const KX200_LEDAnimation& third = (*table)[2];
    EXPECT_EQ(third.loaded, 1);
    EXPECT_EQ(third.animationNumber, 3);
    EXPECT_EQ(third.modeFlag, 0);
    EXPECT_EQ(third.frameCount, 1);
    EXPECT_EQ(third.secondValue, 9);
    EXPECT_EQ(third.thirdValue, 4);
    EXPECT_EQ(third.alwaysSixteen, 16);
    EXPECT_EQ(third.frames[0].duration, 50);
    // The file has one frame; the frame after it stays zero.
    EXPECT_EQ(third.frames[1].duration, 0);

    // No file holds number 7, so this slot shows the defaults: its own number, a frame count of 1
    // and a second value of 2.
    const KX200_LEDAnimation& seventh = (*table)[6];
    EXPECT_EQ(seventh.loaded, 0);
    EXPECT_EQ(seventh.animationNumber, 7);
    EXPECT_EQ(seventh.frameCount, 1);
    EXPECT_EQ(seventh.secondValue, 2);

    // The flag is 1 for the animation without frames and 0 for the loaded ones that have some.
    EXPECT_EQ((*table)[1].modeFlag, 1);
    EXPECT_EQ((*table)[1].frameCount, 0);
    EXPECT_EQ((*table)[1].loaded, 1);
    EXPECT_EQ((*table)[5].modeFlag, 0);
    EXPECT_EQ((*table)[5].frameCount, 2);

    CTestTemporaryFolder empty("ani-empty");
    // When no file gives a record there is no table: the pointer is null and LoadAnimations
    // returns 0.
    EXPECT_FALSE(helper.ReadAnimations(empty.GetPath()));
    EXPECT_EQ(helper.LoadAnimations(empty.GetPath()), 0);
}

TEST_F(AnimationFileTest, TheContextReadsTheFilesOnceAtTheFirstPattern)
{
    SimulatedChipBoard board;
    WriteFile(folder.Path("01.ani"), "1\n0\n0\n0\n");
    board.context.SetAnimationFolder(folder.GetPath());
    // Setting the folder does not create the helper; the first pattern selection does.
    EXPECT_FALSE(board.context.ledHelper);
    EXPECT_TRUE(board.context.SetLEDPattern(3));
    ASSERT_TRUE(board.context.ledHelper);
    EXPECT_EQ(KX200_LEDAnimationFileName(1), folder.GetPath() + "/01.ani");

    // A second selection reads nothing: the folder text stays where it was.
    KX200_SetAnimationsFolderText("elsewhere");
    const KX200_Mac_LEDHelper* helper = board.context.ledHelper.get();
    EXPECT_TRUE(board.context.SetLEDPattern(0));
    EXPECT_EQ(board.context.ledHelper.get(), helper);
    // Another read would have put the fixture's folder back in place of this text.
    EXPECT_EQ(KX200_LEDAnimationFileName(1), "elsewhere/01.ani");
    // Pattern 0 is outside the table and goes out as 16.
    EXPECT_EQ(board.fabric.ledCommands, (Commands{{7}, {6, 3}, {7}, {6, 16}}));
}

} // namespace
