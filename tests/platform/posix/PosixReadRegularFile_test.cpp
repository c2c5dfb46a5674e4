/*
 * Checks that a regular file is read whole into the caller's string with 0 returned, and that
 * anything refused gives an error code and an empty string. The codes are turned into text by
 * PosixReadFileErrorText, which the refusal cases compare with the reason listed for each file.
 */
#include "platform/posix/PosixReadRegularFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/CTestUnreadableFiles.h"

namespace {

TEST(PosixReadRegularFile, ReadsARegularFileWholeUpToTheBound)
{
    CTestTemporaryFolder folder("pontaro-read");
    // The length is given because the text holds a NUL: 7 bytes, the NUL and 4 more make 12.
    // Without it the string would end at the NUL.
    const std::string bytes("{\"a\":1}\0tail", 12);
    std::ofstream(folder.Path("small"), std::ios::binary) << bytes;
    std::string text = "left over";
    EXPECT_EQ(PosixReadRegularFile(folder.Path("small"), text), 0);
    EXPECT_EQ(text, bytes);

    // Exactly the bound is still read.
    const int fd = open(folder.Path("full").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Extends the empty file to the bound without writing its bytes.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(kPosixOwnFileMaxBytes)), 0);
    close(fd);
    EXPECT_EQ(PosixReadRegularFile(folder.Path("full"), text), 0);
    EXPECT_EQ(text.size(), kPosixOwnFileMaxBytes);
}

TEST(PosixReadRegularFile, RefusesWhatIsNotARegularFileOfTheBoundAndSaysWhy)
{
    CTestTemporaryFolder folder("pontaro-read");
    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        const std::string path = folder.Path(file.name);
        file.make(path);
        // Starts non-empty so that the check below proves a failed read clears it.
        std::string text = "left over";
        const int error = PosixReadRegularFile(path, text);
        EXPECT_EQ(PosixReadFileErrorText(error), file.why) << file.name;
        EXPECT_TRUE(text.empty()) << file.name;
    }
    std::string text;
    EXPECT_EQ(PosixReadRegularFile(folder.GetPath(), text), EISDIR);
    EXPECT_EQ(PosixReadRegularFile(folder.Path("missing"), text), ENOENT);
    EXPECT_EQ(PosixReadFileErrorText(ENOENT), "No such file or directory");
}

} // namespace
