/*
 * Checks the result codes, byte counts and stream position of a file wrapper against a small file
 * with known contents. Each byte of that file equals its offset, so a value read back also tells
 * where it was read from. Tests of reading use the file as it is, while tests of writing close the
 * stream first and then look at the file through an independent one. A partial read, a read at the
 * end and a call without a stream each have their own code, and the tests keep these apart.
 */
#include "engine/core/KTAVFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/CTestTemporaryFolder.h"

namespace {

// A scratch folder holding "data": the 100 bytes 0, 1, ..., 99.
class KTAVFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string bytes;
        for (int i = 0; i < 100; ++i)
            bytes.push_back(static_cast<char>(i));
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test opens it.
        std::ofstream(data, std::ios::binary) << bytes;
    }

    // Reads through a stream of its own, so it sees only what has reached the file. Close the file
    // under test first, or buffered bytes may be absent. A file that cannot be opened gives an
    // empty string.
    std::string Contents(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Starts from -1, which is no valid position, so a failed query cannot pass for a real one.
    int64_t Position(KTAVFile& file)
    {
        int64_t position = -1;
        EXPECT_EQ(file.GetPosition(&position).GetCode(), KTAVResult::Ok);
        return position;
    }

    CTestTemporaryFolder folder{"ktavfile"};
    // Both paths are built from the folder, so they must stay declared after it: members are
    // initialised in the order of declaration.
    const std::string root = folder.GetPath(), data = folder.Path("data");
};

// A writer that names its own file, as the recorder sink does.
class NamedFile : public KTAVFile {
public:
    explicit NamedFile(std::string path) : mName(std::move(path)) {}
    // Create takes no path argument; the file it makes is the one named here.
    std::string GetPath() const override { return mName; }

private:
    std::string mName;
};

} // namespace

TEST_F(KTAVFileTest, OpenAndClose)
{
    KTAVFile file;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetContext(), -1);
    // Closing with nothing open still counts as a success, but under its own code, so a caller can
    // tell that nothing happened.
    EXPECT_EQ(file.Close().GetCode(), KTAVResult::OkNoDataChanged);

    EXPECT_EQ(file.Open(root + "/missing", false).GetCode(), KTAVResult::ErrCouldNotOpenFile);
    // A failed open keeps the path it was given, although no stream is open.
    EXPECT_EQ(file.GetPath(), root + "/missing");
    EXPECT_FALSE(file.IsOpen());

    EXPECT_EQ(file.Open(data, false).GetCode(), KTAVResult::Ok);
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetPath(), data);
    EXPECT_EQ(file.Open(data, true).GetCode(), KTAVResult::Ok); // the first stream is closed, not leaked

    EXPECT_EQ(file.Close().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(file.Close().GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_FALSE(file.IsOpen());

    file.SetContext(42);
    EXPECT_EQ(file.GetContext(), 42);
}

TEST_F(KTAVFileTest, ReadsFullPartialAndNothing)
{
    KTAVFile file;
    ASSERT_EQ(file.Open(data, false).GetCode(), KTAVResult::Ok);

    char buffer[100];
    size_t count = 0;
    EXPECT_EQ(file.Read(buffer, 10, &count).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(buffer[9], 9);

    // From offset 70 only 30 of the 100 bytes asked for are left, so the read is incomplete but
    // still delivers them. The next read starts at the end, gets nothing and sets the count to 0.
    ASSERT_EQ(file.Seek(70, 0).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(file.Read(buffer, 100, &count).GetCode(), KTAVResult::OkButIncomplete);
    EXPECT_EQ(count, 30u);
    EXPECT_EQ(buffer[0], 70);
    EXPECT_EQ(file.Read(buffer, 100, &count).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(count, 0u);

    EXPECT_EQ(file.Read(nullptr, 4, &count).GetCode(), KTAVResult::ErrNullPointer);
}

TEST_F(KTAVFileTest, SeekSizeAndPosition)
{
    KTAVFile file;
    ASSERT_EQ(file.Open(data, false).GetCode(), KTAVResult::Ok);

    ASSERT_EQ(file.Seek(40, 0).GetCode(), KTAVResult::Ok);
    // Origin 1 counts from the current position, 40 + 5 = 45, and origin 2 from the end, 100 - 10
    // = 90.
    ASSERT_EQ(file.Seek(5, 1).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Position(file), 45);
    ASSERT_EQ(file.Seek(-10, 2).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Position(file), 90);
    ASSERT_EQ(file.Seek(12, 7).GetCode(), KTAVResult::Ok); // an unknown origin seeks from the start
    EXPECT_EQ(Position(file), 12);
    // A target before the start of the file is refused.
    EXPECT_EQ(file.Seek(-1, 0).GetCode(), KTAVResult::ErrUnknown);

    int64_t size = 0;
    EXPECT_EQ(file.GetSize(&size).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(size, 100);
    // Asking for the size leaves the position at 12, where the last successful seek put it.
    EXPECT_EQ(Position(file), 12);
    EXPECT_EQ(file.GetSize(nullptr).GetCode(), KTAVResult::ErrNullPointer);
}

TEST_F(KTAVFileTest, ReadAtRestoresThePositionWhenAsked)
{
    KTAVFile file;
    ASSERT_EQ(file.Open(data, false).GetCode(), KTAVResult::Ok);
    char buffer[10];
    // Moves the position to 10, which differs both from the start and from the end of the reads
    // below, so a restore can be told from no restore.
    ASSERT_EQ(file.Read(buffer, 10, nullptr).GetCode(), KTAVResult::Ok);

    char head[4] = {};
    EXPECT_EQ(file.ReadAt(0, head, 4, true).GetCode(), KTAVResult::Ok);
    // The length is passed explicitly because the first byte is a NUL, which would end a plain C
    // string at once.
    EXPECT_EQ(std::string(head, 4), std::string("\0\1\2\3", 4));
    EXPECT_EQ(Position(file), 10);

    EXPECT_EQ(file.ReadAt(0, head, 4, false).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Position(file), 4);

    // Only bytes 98 and 99 are left, so two of four arrive. Neither this short read nor the failed
    // one after it moves the position away from 4.
    EXPECT_EQ(file.ReadAt(98, head, 4, true).GetCode(), KTAVResult::OkButIncomplete);
    EXPECT_EQ(file.ReadAt(-5, head, 4, true).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(Position(file), 4);
}

TEST_F(KTAVFileTest, WithoutAStreamEveryOperationFails)
{
    KTAVFile file;
    char buffer[4];
    // These start values show whether a failing call writes to its output.
    int64_t value = 1234;
    size_t count = 99;
    EXPECT_EQ(file.Seek(0, 0).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(file.GetSize(&value).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(file.GetPosition(&value).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(value, 1234);
    EXPECT_EQ(file.Write("abcd", 4, &count).GetCode(), KTAVResult::ErrUnknown);
    // Without a stream, Read answers with a different code from the other calls, and the count
    // keeps its 99. At the end of a file it would be set to 0 instead.
    EXPECT_EQ(file.Read(buffer, 4, &count).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(count, 99u);
    EXPECT_EQ(file.ReadAt(0, buffer, 4, true).GetCode(), KTAVResult::ErrUnknown);
}

TEST_F(KTAVFileTest, CreateWritesTheNamedFile)
{
    const std::string path = root + "/out.bin";
    NamedFile file(path);
    ASSERT_EQ(file.Create(false).GetCode(), KTAVResult::Ok);
    // The qualified call bypasses the override, so it shows that Create stored the path in the
    // base class as well.
    EXPECT_EQ(file.KTAVFile::GetPath(), path);

    size_t written = 0;
    EXPECT_EQ(file.Write("hello", 5, &written).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(written, 5u);
    EXPECT_EQ(file.Create(false).GetCode(), KTAVResult::Ok); // the open stream is kept
    // Lands directly after "hello", because the second Create(false) neither truncated the file
    // nor moved the position.
    EXPECT_EQ(file.Write(" world", 6, nullptr).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(file.Write(nullptr, 3, nullptr).GetCode(), KTAVResult::ErrNullPointer);

    // Read back what was written through the same update stream.
    ASSERT_EQ(file.Seek(0, 0).GetCode(), KTAVResult::Ok);
    char back[11];
    EXPECT_EQ(file.Read(back, 11, nullptr).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(std::string(back, 11), "hello world");

    EXPECT_EQ(file.Create(true).GetCode(), KTAVResult::Ok); // replace truncates
    EXPECT_EQ(file.Close().GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Contents(path), "");

    // Create does not make missing parent folders.
    NamedFile nowhere(root + "/no/such/dir/out.bin");
    EXPECT_EQ(nowhere.Create(false).GetCode(), KTAVResult::ErrCouldNotOpenFile);
}

TEST_F(KTAVFileTest, OpenForUpdateWritesInPlace)
{
    {
        KTAVFile file;
        ASSERT_EQ(file.Open(data, true).GetCode(), KTAVResult::Ok);
        ASSERT_EQ(file.Seek(2, 0).GetCode(), KTAVResult::Ok);
        EXPECT_EQ(file.Write("AB", 2, nullptr).GetCode(), KTAVResult::Ok);
    } // the destructor closes and flushes
    std::string bytes = Contents(data);
    // An unchanged size shows that opening for update did not truncate the file; only bytes 2 and
    // 3 were replaced.
    ASSERT_EQ(bytes.size(), 100u);
    EXPECT_EQ(bytes.substr(0, 5), std::string("\0\1AB\4", 5));
}
