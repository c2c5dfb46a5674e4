/*
 * Checks where KX200_DumpStreamBytes puts its bytes and when it refuses to write. The number
 * passed in becomes part of the file name, and each test works in its own temporary folder.
 */
#include "engine/usb/KX200_StreamDump.h"

#include "tests/support/CTestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<uint8_t> ReadAll(const std::string& path)
{
    // A file that cannot be opened reads as empty, so a missing dump fails the comparison.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(KX200_StreamDumpTest, WritesIntoTheNamedFolderForTheUserOnly)
{
    CTestTemporaryFolder folder("stream-dump");
    const std::vector<uint8_t> bytes = {0xFF, 0x00, 0x00, 0x20, 1, 2, 3, 4};
    ASSERT_TRUE(KX200_DumpStreamBytes(folder.GetPath(), 3, bytes.data(), bytes.size()));
    const std::string path = folder.GetPath() + "/sorrelrtvideo-A3.yuv";
    EXPECT_EQ(ReadAll(path), bytes);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A second dump replaces the first.
    ASSERT_TRUE(KX200_DumpStreamBytes(folder.GetPath(), 3, bytes.data(), 2));
    EXPECT_EQ(ReadAll(path).size(), 2u);
}

TEST(KX200_StreamDumpTest, NeverFollowsASymbolicLinkNorWritesWithoutAFolder)
{
    CTestTemporaryFolder folder("stream-dump");
    const std::string target = folder.GetPath() + "/target";
    std::ofstream(target) << "keep";
    ASSERT_EQ(::symlink(target.c_str(), (folder.GetPath() + "/sorrelrtvideo-A1.yuv").c_str()), 0);
    const uint8_t byte = 7;
    EXPECT_FALSE(KX200_DumpStreamBytes(folder.GetPath(), 1, &byte, 1));
    // The target exists, so a dump that followed the link would have replaced this text.
    EXPECT_EQ(ReadAll(target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(KX200_DumpStreamBytes("", 1, &byte, 1));
}

} // namespace
