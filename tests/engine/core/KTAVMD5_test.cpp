/*
 * Checks the MD5 helper against known digests and the file comparison against pairs of small
 * files. The digest comes back as 16 raw bytes, so the test turns it into hex before comparing.
 * The comparison must say no for a missing file or a directory, not just for different contents.
 */
#include "engine/core/KTAVMD5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/CTestTemporaryFolder.h"

namespace {

// Walks the bytes as unsigned char, because a negative char would be widened with its sign: 0xd4
// would become ffffffd4 and be cut to fit. The buffer holds two digits and the terminator.
std::string Hex(const std::string& bytes)
{
    std::string text;
    char pair[3];
    for (unsigned char byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

} // namespace

TEST(KTAVMD5, KnownDigests)
{
    // The last input spans many of MD5's 64-byte blocks, while the others fit into one.
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& [input, expected] : cases) {
        std::string digest;
        ASSERT_TRUE(KTAVComputeMD5(input.data(), input.size(), digest));
        EXPECT_EQ(digest.size(), 16u);
        EXPECT_EQ(Hex(digest), expected);
    }
    std::string digest = "unchanged";
    // A null input with a non-zero length is refused, and the output keeps its old content.
    EXPECT_FALSE(KTAVComputeMD5(nullptr, 3, digest));
    EXPECT_EQ(digest, "unchanged");
}

TEST(KTAVMD5, FilesHaveSameContent)
{
    const CTestTemporaryFolder folder("md5");
    const std::string root = folder.GetPath();
    // The temporary stream closes at the end of its statement, so the file is complete when its
    // path is returned.
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(root + "/" + name, std::ios::binary) << text;
        return root + "/" + name;
    };
    const std::string big(200000, 'q');
    // File c drops one leading q and gains a final r: it is also 200000 bytes long and differs
    // only in its last byte, so neither the size nor the beginning gives it away.
    std::string a = write("a", big), b = write("b", big), c = write("c", big.substr(1) + "r"),
                d = write("d", "short"), empty1 = write("e1", ""), empty2 = write("e2", "");

    EXPECT_TRUE(KTAVFilesHaveSameContent(a, b));
    EXPECT_FALSE(KTAVFilesHaveSameContent(a, c)); // same size, other bytes
    EXPECT_FALSE(KTAVFilesHaveSameContent(a, d));
    EXPECT_TRUE(KTAVFilesHaveSameContent(empty1, empty2));
    EXPECT_FALSE(KTAVFilesHaveSameContent(a, root + "/missing"));
    // The same path on both sides does not help; a directory is refused even against itself.
    EXPECT_FALSE(KTAVFilesHaveSameContent(root, root)); // directories are not files
}
