/*
 * Checks thin wrappers for opening, seeking, telling and sizing, on descriptors and on FILE
 * streams, using real files in a new folder under /tmp. Asking for a size must leave the position
 * alone, and offsets must hold more than 32 bits. Failed opens and seeks show the system's own
 * results, while a size query on a null stream or a descriptor of 0 or below gives 0.
 */
#include "portable-core/files/PlatformFilePrimitives.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class PlatformFilePrimitivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be a writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/pontaro-primitives-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    std::string PathOf(const std::string& name) const { return mFolder + "/" + name; }

    std::string mFolder;
};

TEST_F(PlatformFilePrimitivesTest, DescriptorOpenSizeAndSeek)
{
    const std::string path = PathOf("fd.bin");
    const int fd = PlatformOpen(path, O_CREAT | O_RDWR, 0644);
    ASSERT_GT(fd, 0);
    ASSERT_EQ(::write(fd, "0123456789", 10), 10);

    EXPECT_EQ(PlatformLSeek(fd, 4, SEEK_SET), 4);
    EXPECT_EQ(PlatformFileSizeFd(fd), 10);
    // The size leaves the position where it was.
    EXPECT_EQ(PlatformLSeek(fd, 0, SEEK_CUR), 4);
    // Two back from the end of 10 bytes is position 8.
    EXPECT_EQ(PlatformLSeek(fd, -2, SEEK_END), 8);
    ::close(fd);
}

TEST_F(PlatformFilePrimitivesTest, DescriptorFailuresAreTheSystemsOwn)
{
    // Successful calls need not reset errno, so an old value could otherwise pass for this one.
    errno = 0;
    EXPECT_EQ(PlatformOpen(PathOf("missing/none.bin"), O_RDONLY, 0), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(PlatformLSeek(-1, 0, SEEK_SET), -1);
    // Descriptor 0 (and below) gives 0 and is not sought.
    EXPECT_EQ(PlatformFileSizeFd(0), 0);
    EXPECT_EQ(PlatformFileSizeFd(-5), 0);
}

TEST_F(PlatformFilePrimitivesTest, StreamSizeKeepsPosition)
{
    FILE* stream = PlatformFOpen(PathOf("stream.bin"), "w+");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fwrite("abcdefghijklmnop", 1, 16, stream), 16u);
    // C also requires a seek or flush between writing and reading the same stream, as the fgetc
    // below does.
    ASSERT_EQ(PlatformFSeek(stream, 7, SEEK_SET), 0);

    EXPECT_EQ(PlatformFileSize(stream), 16);
    EXPECT_EQ(PlatformFTell(stream), 7);
    // Offset 7 of the alphabet is 'h', so the real read position is proved and not just the
    // reported one.
    EXPECT_EQ(std::fgetc(stream), 'h');
    std::fclose(stream);
}

TEST_F(PlatformFilePrimitivesTest, EmptyAndNullStreams)
{
    FILE* stream = PlatformFOpen(PathOf("empty.bin"), "w+");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(PlatformFileSize(stream), 0);
    EXPECT_EQ(PlatformFTell(stream), 0);
    std::fclose(stream);

    EXPECT_EQ(PlatformFileSize(nullptr), 0);
    EXPECT_EQ(PlatformFOpen(PathOf("missing/none.bin"), "r"), nullptr);
}

TEST_F(PlatformFilePrimitivesTest, SeekBeyondTwoGigabytesOnSparseFile)
{
    FILE* stream = PlatformFOpen(PathOf("sparse.bin"), "w+");
    ASSERT_NE(stream, nullptr);
    // 3221225472, above the 2147483647 a signed 32-bit offset can hold. The cast comes before the
    // shift, which would overflow an int.
    const int64_t offset = int64_t(3) << 30;
    ASSERT_EQ(PlatformFSeek(stream, offset, SEEK_SET), 0);
    ASSERT_EQ(std::fputc('x', stream), 'x');
    EXPECT_EQ(PlatformFTell(stream), offset + 1);
    EXPECT_EQ(PlatformFileSize(stream), offset + 1);
    std::fclose(stream);
}

TEST(PlatformPath, GivesBackExactlyTheText)
{
    for (const std::string path : {"", "/", "relative/file.mp4", "/Users/x/Movies/Recording 1.mp4",
                                   "//double//slash/", "caf\xc3\xa9/\xe2\x9c\x93.json", "..\\win\\style"}) {
        EXPECT_EQ(PlatformPath(path), path);
    }
}

} // namespace
