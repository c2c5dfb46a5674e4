/*
 * Exercises the NoxFile_ functions in two ways: path functions get literal strings and are held to
 * exact results, while functions that touch the disk run on real files in a folder made fresh for
 * each test. The fixture reads and writes its files with standard streams, so the checks do not
 * lean on the functions being checked. Steps within a test often build on the files left by
 * earlier steps, so their order matters. The tests of folder locations change environment
 * variables, which belong to the whole process, and hold a CTestSavedEnvironment while they do.
 */
#include "portable-core/files/NoxFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/CTestSavedEnvironment.h"
#include "tests/support/CTestTemporaryFolder.h"

namespace {

// A fresh folder under the system temp folder, removed with its contents at the end.
class NoxFileTree : public ::testing::Test {
protected:
    std::string Path(const std::string& relative) const { return folder.Path(relative); }

    // The parent folder must exist already, because an ofstream creates only the file and a failed
    // open goes unreported here. Existing contents are truncated. The temporary stream closes at
    // the end of the statement, so the bytes are on file before the next call looks at them.
    void Write(const std::string& relative, const std::string& contents) const
    {
        std::ofstream(Path(relative), std::ios::binary) << contents;
    }

    // A missing file reads as "", just like an empty one, so a comparison with "" proves something
    // only next to a check that the file was made. Binary mode and the iterator copy keep zero
    // bytes.
    std::string Read(const std::string& relative) const
    {
        std::ifstream in(Path(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Must stay above root: members are initialised in declaration order, and root takes its value
    // from this one.
    CTestTemporaryFolder folder{"noxfile"};
    const std::string root = folder.GetPath();
};

// Directory listings come in no defined order, so they are sorted before comparing. The vector is
// taken by value, which leaves the caller's own order intact for checks that depend on it.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(NoxFilePaths, GetDirectory)
{
    // Trailing slashes are ignored before the last part is cut off, so "/a/b/c/" gives "/a/b" and
    // not "/a/b/c". The slashes before the cut part go too, as in "a//b" giving "a", except that
    // the root stays "/" and is its own parent. A bare name has the empty string as its folder.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/c", "/a/b"}, {"/a/b/c/", "/a/b"}, {"/a", "/"}, {"/", "/"}, {"a//b", "a"},
        {"a", ""},          {"", ""},            {"a/b//", "a"}, {"//a", "/"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(NoxFile_GetDirectory(path), expected) << path;
}

TEST(NoxFilePaths, GetFileNameAndExtension)
{
    // A trailing slash does not make the name empty: "/a/b/" still gives "b". A path of nothing
    // but slashes gives "/".
    const std::pair<const char*, const char*> names[] = {
        {"/a/b/", "b"}, {"b", "b"}, {"/", "/"}, {"//", "/"}, {"", ""}, {"/a/b.txt", "b.txt"},
    };
    for (const auto& [path, expected] : names)
        EXPECT_EQ(NoxFile_GetFileName(path), expected) << path;

    // The extension includes its dot and starts at the last one in the file name. A final dot with
    // nothing behind it counts as no extension, a name such as ".bashrc" is all extension, and a
    // dot in a folder name does not count.
    const std::pair<const char*, const char*> extensions[] = {
        {"a.b.c", ".c"}, {"file.", ""}, {".bashrc", ".bashrc"}, {"dir.d/file", ""}, {"/x/y.mp4", ".mp4"},
    };
    for (const auto& [path, expected] : extensions)
        EXPECT_EQ(NoxFile_GetExtension(path), expected) << path;

    EXPECT_EQ(NoxFile_ReplaceExtension("a.txt", ".log"), "a.log");
    EXPECT_EQ(NoxFile_ReplaceExtension("a", ".log"), "a.log");
    // The only dot belongs to the folder, so the new extension is appended; cutting at the last
    // dot of the whole path would give "dir.log".
    EXPECT_EQ(NoxFile_ReplaceExtension("dir.d/file", ".log"), "dir.d/file.log");
}

TEST(NoxFilePaths, CombineAndSplit)
{
    // The joint gets exactly one slash, whether neither side, one side or both sides bring their
    // own.
    EXPECT_EQ(NoxFile_CombinePath("a/", "/b"), "a/b");
    EXPECT_EQ(NoxFile_CombinePath("a", "b"), "a/b");
    EXPECT_EQ(NoxFile_CombinePath("a/", "b"), "a/b");
    EXPECT_EQ(NoxFile_CombinePath("a", "/b"), "a/b");
    // No slash is put before "b" here, since that would turn a relative path into an absolute one.
    // An empty right side, in contrast, still leaves the slash after "a".
    EXPECT_EQ(NoxFile_CombinePath("", "b"), "b");
    EXPECT_EQ(NoxFile_CombinePath("a", ""), "a/");
    // The base folder is the second argument, and the parts are joined onto it in order.
    EXPECT_EQ(NoxFile_CombinePaths({"b", "c.txt"}, "/a"), "/a/b/c.txt");

    // The leading slash is kept as an element of its own, which is what tells "/a/b" from "a/b"
    // after splitting. Doubled and trailing slashes produce no empty elements.
    EXPECT_EQ(NoxFile_SplitPath("/a/b"), (std::vector<std::string>{"/", "a", "b"}));
    EXPECT_EQ(NoxFile_SplitPath("a/b"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(NoxFile_SplitPath("/a//b/"), (std::vector<std::string>{"/", "a", "b"}));
    EXPECT_EQ(NoxFile_SplitPath("C:\\"), (std::vector<std::string>{"C:\\"}));
    EXPECT_TRUE(NoxFile_SplitPath("").empty());
}

TEST(NoxFilePaths, PathToFileURL)
{
    // A raw # or ? would start the fragment or query of a URL, and a raw % would read as the start
    // of an escape, so these are percent-encoded along with spaces, while slashes stay. A relative
    // path gains a slash after the empty host; otherwise its first folder would be taken for the
    // host name.
    const std::pair<const char*, const char*> cases[] = {
        {"/Users/a b/c.txt", "file:///Users/a%20b/c.txt"},
        {"/tmp/x#y?z/100%", "file:///tmp/x%23y%3Fz/100%25"},
        {"/", "file:///"},
        {"rel/a b", "file:///rel/a%20b"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(NoxFile_PathToFileURL(path), expected) << path;
}

TEST(NoxFilePaths, NameCleanups)
{
    std::string name = "12:30/1";
    // Works in place, with a different substitute for each character: the colon becomes an
    // underscore and the slash a hyphen.
    NoxFile_MakeValidFileName(name);
    EXPECT_EQ(name, "12_30-1");

    std::string text = "name \t\n";
    NoxFile_TrimTrailingWhitespace(text);
    EXPECT_EQ(text, "name");

    std::string dots = "..a.b..";
    NoxFile_TrimLeadingDots(dots);
    EXPECT_EQ(dots, "a.b..");
    // Continues with "a.b.." from the step before. Only the dots at the end go; the one between a
    // and b stays.
    NoxFile_TrimTrailingDots(dots);
    EXPECT_EQ(dots, "a.b");

    // Nothing but dots is the edge case: trimming has to stop at the empty string instead of
    // looking for a character before it.
    std::string onlyDots = "...";
    NoxFile_TrimTrailingDots(onlyDots);
    EXPECT_EQ(onlyDots, "");
}

TEST_F(NoxFileTree, TestsSizesAndTimes)
{
    Write("f", "12345");
    // The three tests differ by kind: NoxFile_Exists accepts the file but not the folder,
    // NoxFile_DirectoryExists the reverse, and NoxFile_PathExists takes either.
    EXPECT_TRUE(NoxFile_Exists(Path("f")));
    EXPECT_FALSE(NoxFile_DirectoryExists(Path("f")));
    EXPECT_TRUE(NoxFile_PathExists(root));
    EXPECT_FALSE(NoxFile_Exists(root));
    EXPECT_TRUE(NoxFile_DirectoryExists(root));
    EXPECT_FALSE(NoxFile_PathExists(Path("missing")));
    EXPECT_EQ(NoxFile_GetSize(Path("f")), 5);
    // A missing file has size 0, as an empty one would, so the size alone cannot tell a caller
    // whether the file exists.
    EXPECT_EQ(NoxFile_GetSize(Path("missing")), 0);

    // The real modification time comes back, unshifted by the local UTC offset.
    ASSERT_EQ(setenv("TZ", "America/New_York", 1), 0);
    // Makes the C library take up the new TZ. New York is five hours behind UTC at the time used
    // below, so a detour through local time would show up as an error of 18000 seconds.
    tzset();
    // The first entry is the access time and the second the modification time.
    const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("f").c_str(), times, 0), 0);
    EXPECT_EQ(NoxFile_GetModificationTime(Path("f")), 1700000000);
    EXPECT_EQ(NoxFile_GetModificationTime(Path("missing")), 0);
    // The time zone is process-wide, so later tests would otherwise run on New York time.
    unsetenv("TZ");
    tzset();
}

TEST_F(NoxFileTree, CreateDirectory)
{
    EXPECT_FALSE(NoxFile_CreateDirectory("", true));
    EXPECT_TRUE(NoxFile_CreateDirectory(Path("x/y/z"), true));
    EXPECT_TRUE(NoxFile_DirectoryExists(Path("x/y/z")));
    EXPECT_TRUE(NoxFile_CreateDirectory(Path("x/y/z"), true)); // exists already

    // Without the flag for parents, the missing "p" makes the call fail, and nothing is left half
    // made.
    EXPECT_FALSE(NoxFile_CreateDirectory(Path("p/q"), false));
    EXPECT_FALSE(NoxFile_PathExists(Path("p")));

    // A plain file in the way of a parent stops the walk; one of the name itself counts as there.
    Write("plain", "");
    EXPECT_FALSE(NoxFile_CreateDirectory(Path("plain/y/z"), true));
    EXPECT_TRUE(NoxFile_CreateDirectory(Path("plain"), true));
}

TEST_F(NoxFileTree, DeleteFilesAndTrees)
{
    Write("f", "x");
    EXPECT_TRUE(NoxFile_Delete(Path("f")));
    EXPECT_FALSE(NoxFile_PathExists(Path("f")));
    EXPECT_TRUE(NoxFile_Delete(Path("f"))); // missing: nothing to do

    ASSERT_TRUE(NoxFile_CreateDirectory(Path("tree/sub/deeper"), true));
    EXPECT_TRUE(NoxFile_Delete(Path("tree"))); // a directory is left alone
    // The true result above does not mean that the path is gone, so the folder's survival is
    // checked on its own.
    EXPECT_TRUE(NoxFile_DirectoryExists(Path("tree")));

    Write("tree/a", "1");
    Write("tree/sub/b", "2");
    Write("outside", "keep");
    // Three kinds of link are planted: to a file outside the tree, to nothing, and to the root
    // that holds the tree. Following the last one would lead the deletion out of the tree and
    // round in a loop.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/sub/link").c_str()), 0);
    ASSERT_EQ(symlink(Path("nowhere").c_str(), Path("tree/dangling").c_str()), 0);
    ASSERT_EQ(symlink(root.c_str(), Path("tree/sub/deeper/up").c_str()), 0);

    EXPECT_TRUE(NoxFile_DeleteDirectory(Path("tree")));
    EXPECT_FALSE(NoxFile_PathExists(Path("tree")));
    EXPECT_EQ(Read("outside"), "keep"); // links are removed, not followed

    // Unlike NoxFile_Delete, this one reports a missing path as a failure, and it also refuses a
    // plain file and an empty path.
    EXPECT_FALSE(NoxFile_DeleteDirectory(Path("tree")));
    EXPECT_FALSE(NoxFile_DeleteDirectory(Path("outside")));
    EXPECT_FALSE(NoxFile_DeleteDirectory(""));
}

TEST_F(NoxFileTree, ListDirectory)
{
    Write("f", "");
    ASSERT_TRUE(NoxFile_CreateDirectory(Path("d"), false));

    // The entry put in beforehand shows that listing appends to the vector, which is why names is
    // cleared before it is used again.
    std::vector<std::string> names{"kept"};
    ASSERT_TRUE(NoxFile_ListDirectory(root, names, false));
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"f", "kept"}));

    names.clear();
    ASSERT_TRUE(NoxFile_ListDirectory(root, names, true));
    // The flag adds folders to the result, and with them the "." and ".." entries, which a caller
    // that walks down must skip.
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{".", "..", "d", "f"}));

    EXPECT_FALSE(NoxFile_ListDirectory(Path("missing"), names, true));
}

TEST_F(NoxFileTree, ListFilesRecursivePutsFoldersAfterTheirContents)
{
    ASSERT_TRUE(NoxFile_CreateDirectory(Path("a/s"), true));
    Write("a/x", "");
    Write("a/s/y", "");

    std::vector<std::string> names;
    // Names come back relative to the listed folder, so "s/y" stands for a/s/y. The flag decides
    // whether folders themselves are listed.
    ASSERT_TRUE(NoxFile_ListFilesRecursive(Path("a"), names, true, ""));
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"s", "s/y", "x"}));
    // Gives the index of a name. An absent name would give names.size(), but the comparison above
    // has already shown that both are present.
    auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    // With contents ahead of their folder, a caller can delete in list order and find each folder
    // empty when its turn comes.
    EXPECT_LT(at("s/y"), at("s"));

    names.clear();
    ASSERT_TRUE(NoxFile_ListFilesRecursive(Path("a"), names, false, ""));
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"s/y", "x"}));

    names.clear();
    // The last argument limits the walk to that subfolder, but names stay relative to the first:
    // the result is "s/y" and not "y".
    ASSERT_TRUE(NoxFile_ListFilesRecursive(Path("a"), names, false, "s"));
    EXPECT_EQ(names, (std::vector<std::string>{"s/y"}));

    EXPECT_FALSE(NoxFile_ListFilesRecursive(Path("missing"), names, false, ""));
}

TEST_F(NoxFileTree, ListFilesRecursiveReportsAnUnlistableSubfolder)
{
    // Root can list a folder of mode 0, so the failure expected below would not happen.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    ASSERT_TRUE(NoxFile_CreateDirectory(Path("a/closed"), true));
    ASSERT_TRUE(NoxFile_CreateDirectory(Path("a/open"), true));
    Write("a/open/y", "");
    ASSERT_EQ(chmod(Path("a/closed").c_str(), 0), 0);

    std::vector<std::string> names;
    // False can come with a partly filled list, so a caller must not take names to be complete
    // without looking at the result.
    EXPECT_FALSE(NoxFile_ListFilesRecursive(Path("a"), names, false, ""));
    EXPECT_EQ(names, (std::vector<std::string>{"open/y"})); // the walk went on
    // Gives the permissions back so that the folder can be opened when the tree is removed. The
    // checks above are EXPECTs, which do not leave the test early, so this line runs even if they
    // fail.
    chmod(Path("a/closed").c_str(), 0755);
}

TEST_F(NoxFileTree, CopyFile)
{
    Write("src", std::string(1500, 'a') + std::string(12, 'b')); // several blocks and a short one
    ASSERT_TRUE(NoxFile_CopyFile(Path("src"), Path("dst")));
    EXPECT_EQ(Read("dst"), Read("src"));

    Write("exact", std::string(512, 'z'));
    ASSERT_TRUE(NoxFile_CopyFile(Path("exact"), Path("exact-copy")));
    EXPECT_EQ(Read("exact-copy"), std::string(512, 'z'));

    Write("empty", "");
    // "dst" still holds 1512 bytes from the first copy, so reading "" afterwards proves that the
    // old contents were cut off.
    ASSERT_TRUE(NoxFile_CopyFile(Path("empty"), Path("dst")));
    EXPECT_EQ(Read("dst"), "");
}

TEST_F(NoxFileTree, CopyingAMissingFileLeavesTheDestinationAlone)
{
    Write("dst", "precious");
    // The source has to be opened before the destination is truncated; the other way round,
    // "precious" would be lost to a copy that cannot start.
    EXPECT_FALSE(NoxFile_CopyFile(Path("missing"), Path("dst")));
    EXPECT_EQ(Read("dst"), "precious");

    Write("src", "x");
    EXPECT_FALSE(NoxFile_CopyFile(Path("src"), Path("no/such/dir/dst")));
}

TEST_F(NoxFileTree, CopyingOntoAFullDeviceFails)
{
    // The bytes sit in the stream's buffer until the close, which fails.
    Write("src", "a few bytes");
    // On Linux /dev/full can be opened, but writing to it fails for lack of space. A copy that
    // ignored the result of the close would report success here.
    EXPECT_FALSE(NoxFile_CopyFile(Path("src"), "/dev/full"));
}

TEST_F(NoxFileTree, CopyDirectory)
{
    ASSERT_TRUE(NoxFile_CreateDirectory(Path("src/sub"), true));
    Write("src/a", "1");
    Write("src/sub/b", "22");

    // "copies" does not exist yet, so the call has to make the missing parent as well as the
    // destination.
    ASSERT_TRUE(NoxFile_CopyDirectory(Path("src"), Path("copies/dst")));
    EXPECT_EQ(Read("copies/dst/a"), "1");
    EXPECT_EQ(Read("copies/dst/sub/b"), "22");

    // An existing destination is refused before anything is copied.
    ASSERT_TRUE(NoxFile_CreateDirectory(Path("existing"), false));
    EXPECT_FALSE(NoxFile_CopyDirectory(Path("src"), Path("existing")));
    std::vector<std::string> names;
    ASSERT_TRUE(NoxFile_ListDirectory(Path("existing"), names, false));
    EXPECT_TRUE(names.empty());

    // A plain file is no valid source, and the refusal must come before the destination folder is
    // made.
    EXPECT_FALSE(NoxFile_CopyDirectory(Path("src/a"), Path("other")));
    EXPECT_FALSE(NoxFile_PathExists(Path("other")));
}

TEST_F(NoxFileTree, Rename)
{
    Write("f", "x");
    // These four refusals must leave "f" where it is, because the successful move after them still
    // needs it. The fourth fails only because the parent folders are missing and the flag does not
    // ask for them.
    EXPECT_FALSE(NoxFile_Rename("", Path("g"), false));
    EXPECT_FALSE(NoxFile_Rename(Path("f"), "", false));
    EXPECT_FALSE(NoxFile_Rename(Path("missing"), Path("g"), false));
    EXPECT_FALSE(NoxFile_Rename(Path("f"), Path("new/deep/g"), false));
    EXPECT_TRUE(NoxFile_Rename(Path("f"), Path("new/deep/g"), true));
    EXPECT_EQ(Read("new/deep/g"), "x");
    EXPECT_TRUE(NoxFile_Rename(Path("new"), Path("moved"), false)); // directories move too
    EXPECT_EQ(Read("moved/deep/g"), "x");
}

TEST_F(NoxFileTree, Append)
{
    const std::string path = Path("log");
    // The file does not exist yet; the first append creates it.
    NoxFile_AppendText(path.c_str(), "ab");
    // The explicit length carries the zero byte through, where a text append would stop at once.
    NoxFile_AppendData(path.c_str(), "\0c", 2);
    // From here on no call may add a byte or crash: null text, null path, null data with a length
    // of 4, and a folder that does not exist.
    NoxFile_AppendText(path.c_str(), nullptr);
    NoxFile_AppendText(nullptr, "ignored");
    NoxFile_AppendData(path.c_str(), nullptr, 4);
    NoxFile_AppendText(Path("no/dir/log").c_str(), "x");
    // The length is needed in the expected value too: without it the string would end at the zero
    // byte and hold only "ab".
    EXPECT_EQ(Read("log"), std::string("ab\0c", 4));
}

TEST(NoxFileFolders, TemporaryFolder)
{
    CTestSavedEnvironment saved{"TMPDIR"};
    // The trailing slash is there to be dropped, so that callers get the same form whichever way
    // TMPDIR is written.
    setenv("TMPDIR", "/var/tmp/", 1);
    EXPECT_EQ(NoxFile_GetTempDirectory(), "/var/tmp");
    unsetenv("TMPDIR");
    EXPECT_EQ(NoxFile_GetTempDirectory(), "/tmp");
}

TEST(NoxFileFolders, ApplicationFolders)
{
    CTestSavedEnvironment saved{"HOME", "XDG_DATA_HOME"};
    setenv("HOME", "/home/someone", 1);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(NoxFile_GetApplicationSupportDirectory(false), "/home/someone/.local/share");
    setenv("XDG_DATA_HOME", "/data/home/", 1);
    EXPECT_EQ(NoxFile_GetApplicationSupportDirectory(false), "/data/home");
    // The XDG rules demand absolute paths, so a relative value is treated as if unset and the
    // folder under HOME is used.
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    EXPECT_EQ(NoxFile_GetApplicationSupportDirectory(false), "/home/someone/.local/share");
    // For true, only a non-empty answer is required; the path itself is not pinned.
    EXPECT_FALSE(NoxFile_GetApplicationSupportDirectory(true).empty());
    EXPECT_EQ(NoxFile_GetApplicationsDirectory(), "");
}
