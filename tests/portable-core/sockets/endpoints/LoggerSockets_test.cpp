/*
 * Drives the log sockets in both directions without a real log or file. Text relayed to a
 * CSocketLogger ends up as bytes in a CDataBuffer, bytes written to a CDataLoggerSocket end up as
 * lines in a CLineLogger, and a CLogBuffer turns its collected bytes into one line. Frames are
 * single bytes, so lengths, counts and positions are all in bytes. The loggers keep running
 * positions, so the calls within a test build on one another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "portable-core/sockets/buffers/CDataBuffer.h"
#include "portable-core/sockets/endpoints/CDataLoggerSocket.h"
#include "portable-core/sockets/endpoints/CLogBuffer.h"
#include "portable-core/sockets/endpoints/CSocketLogger.h"
#include "portable-core/text/CLogText.h"
#include "tests/portable-core/sockets/SocketFixtures.h"

using namespace socket_fixtures;

namespace {

CDataTraits ByteTraits()
{
    CDataTraits traits = Int32Traits();
    traits.mFrameSize = 1;
    return traits;
}

// Starts empty and grows; the content goes in through the push face at position 0. The casts here
// and in ContentOf choose between the buffer's push and pull sides.
CCountedPtr<CDataBuffer> MemorySocket(const std::string& content = "")
{
    CCountedPtr<CDataBuffer> buffer(
        new CDataBuffer(ByteTraits(), 0, CDataBuffer::kGrowable, CSidebandList(), 0, 0));
    if (!content.empty()) {
        CSocketWriteRequest write(0, static_cast<Int64>(content.size()),
                                  FramesAt(const_cast<char*>(content.data()), ByteTraits()));
        static_cast<CDataPushSocket&>(*buffer).Write(write);
    }
    return buffer;
}

// Looks into the block instead of reading, so a check between two calls moves no read position.
// The head offset can be added to the pointer as it is because a frame is one byte.
std::string ContentOf(CDataBuffer& buffer)
{
    const Int64 n = static_cast<CDataPullSocket&>(buffer).GetFrameCount();
    const auto* data = static_cast<const char*>(buffer.GetBlock().mData);
    return n > 0 ? std::string(data + buffer.GetHeadFrames(), static_cast<size_t>(n)) : std::string();
}

// F-log: keeps the lines relayed to it.
class CLineLogger : public CRelayLogger {
public:
    struct Line {
        std::string origin;
        int level;
        std::string text;
    };
    int Relay(const char* origin, int level, const char* text, int length) override
    {
        // The text is taken by length, not up to a terminator, and a null origin is kept apart
        // from an empty one.
        mLines.push_back({origin ? origin : "<none>", level, std::string(text, static_cast<size_t>(length))});
        return length;
    }
    int WriteData(const void*, int length) override { return mWritten += length, length; }
    int GetDataSocket(void** out, int direction) override
    {
        if (direction != 1 || !mInput)
            return -1;
        // This reference belongs to the caller, who has to release it.
        mInput->AddRef();
        *out = static_cast<CDataPullSocket*>(mInput.get());
        return 0;
    }
    std::vector<Line> mLines;
    int mWritten = 0;
    CCountedPtr<CDataBuffer> mInput;
};

CDataSocketLoggerHybrid::Settings LineSettings(const char* name, int minLevel = 0)
{
    CDataSocketLoggerHybrid::Settings settings;
    settings.mName = name;
    settings.mMinLevel = minLevel;
    settings.mLineFlags = 3;
    return settings;
}

}  // namespace

TEST(CSocketLogger, FormatsLinesIntoItsOutput)
{
    CCountedPtr<CDataBuffer> output = MemorySocket();
    CCountedPtr<CSocketLogger> logger(new CSocketLogger(ByteTraits(), LineSettings("cap"),
                                                        CCountedPtr<CDataPushSocket>(output.get()), nullptr));
    // The result counts the text alone: 1, although the formatted line has 21 bytes.
    EXPECT_EQ(logger->Relay("Open()", 4, "x", 1), 1);
    EXPECT_EQ(ContentOf(*output), "capWARNING:Open(): x\n");
    // Level 1 goes out bare, without name, origin or newline, so the next line follows directly
    // after the y.
    EXPECT_EQ(logger->Relay("Open()", 1, "y", 1), 1);
    EXPECT_EQ(ContentOf(*output), "capWARNING:Open(): x\ny");
    EXPECT_EQ(logger->Relay(nullptr, 5, "zz", 2), 2);
    EXPECT_EQ(ContentOf(*output), "capWARNING:Open(): x\nycapERROR:zz\n");
    EXPECT_EQ(logger->WriteData("raw", 3), 3);
    EXPECT_EQ(ContentOf(*output), "capWARNING:Open(): x\nycapERROR:zz\nraw");
}

TEST(CSocketLogger, ALineWhoseWriteRaisesDoesNotMoveThePosition)
{
    CCountedPtr<CTestSink> sink(new CTestSink);
    // Replaces just the traits part of the sink, so that it takes single bytes as frames.
    static_cast<CDataTraits&>(*sink) = ByteTraits();
    // A thrown failure, then a short write, which the line's flags raise too.
    sink->mScript = {{-1, kSocketIOError, true}, {0, 1, false}};
    CCountedPtr<CSocketLogger> logger(new CSocketLogger(ByteTraits(), LineSettings("cap"),
                                                        CCountedPtr<CDataPushSocket>(sink.get()), nullptr));
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(logger->Relay("Open()", 4, "x", 1), int);
    ASSERT_EQ(sink->mCalls.size(), 2u);
    EXPECT_EQ(sink->mCalls[0].position, 0);
    // Had the failed first line counted, this one would begin at 21.
    EXPECT_EQ(sink->mCalls[1].position, 0);
}

TEST(CSocketLogger, DropsLinesOutsideItsLevelsAndEmptyLines)
{
    CCountedPtr<CDataBuffer> output = MemorySocket();
    CDataSocketLoggerHybrid::Settings settings = LineSettings(nullptr, 3);
    settings.mMaxLevel = 4;
    CCountedPtr<CSocketLogger> logger(
        new CSocketLogger(ByteTraits(), settings, CCountedPtr<CDataPushSocket>(output.get()), nullptr));
    // Dropped lines report their full length, so to the caller filtering does not look like a
    // failed write. The lower bound is inclusive: level 3 passes below.
    EXPECT_EQ(logger->Relay("o", 2, "quiet", 5), 5);
    EXPECT_EQ(logger->Relay("o", 5, "loud", 4), 4);
    // Level 3 is accepted, yet an empty text produces not even the origin.
    EXPECT_EQ(logger->Relay("o", 3, "", 0), 0);
    EXPECT_EQ(ContentOf(*output), "");
    EXPECT_EQ(logger->Relay("o", 3, "kept", 4), 4);
    EXPECT_EQ(ContentOf(*output), "o: kept\n");
}

TEST(CSocketLogger, ReadsItsInputAndHandsOutItsFaces)
{
    CCountedPtr<CDataBuffer> input = MemorySocket("hello world");
    CCountedPtr<CSocketLogger> logger(new CSocketLogger(ByteTraits(), LineSettings("n"), nullptr,
                                                        CCountedPtr<CDataPullSocket>(input.get())));
    char got[8] = {};
    EXPECT_EQ(logger->ReadData(got, 5), 5);
    EXPECT_EQ(std::string(got, 5), "hello");

    void* face = nullptr;
    ASSERT_EQ(logger->GetDataSocket(&face, 1), 0);
    CCountedPtr<CDataPullSocket> pull(static_cast<CDataPullSocket*>(face));
    // GetDataSocket handed over one reference and the counted pointer took another, so one is
    // given back.
    pull->Release();
    // All 11 frames count, though 5 are already read; the sequential read below goes on at the
    // sixth, since both ways of reading share one position.
    EXPECT_EQ(pull->GetFrameCount(), 11);
    CSocketReadRequest rest(kSequential, 6, FramesAt(got, ByteTraits()));
    EXPECT_EQ(pull->Read(rest), 6);
    EXPECT_EQ(std::string(got, 6), " world");
    EXPECT_EQ(logger->GetDataSocket(nullptr, 0), 0);
    EXPECT_EQ(logger->GetDataSocket(&face, 2), -1);

    // Without an output lines go nowhere and socket writes fail.
    CSocketWriteRequest write(kSequential, 2, FramesAt(got, ByteTraits()));
    EXPECT_EQ(static_cast<CDataPushSocket&>(*logger).Write(write), 0);
    EXPECT_EQ(write.mResult, kSocketStateError);
    EXPECT_EQ(static_cast<CDataPushSocket&>(*logger).Flush(true), kSocketStateError);
}

// What a write of n bytes to the push face is relayed as, by threshold.
struct RelayCase {
    // Writes of at least this many bytes get the other level; -1 switches that off.
    int threshold;
    int bytes;
    int level;
};

class DataLoggerLevels : public ::testing::TestWithParam<RelayCase> {};

TEST_P(DataLoggerLevels, WritesBecomeLinesOfTheTarget)
{
    const RelayCase& c = GetParam();
    CCountedPtr<CLineLogger> target(new CLineLogger());
    CDataSocketLoggerHybrid::Settings settings = LineSettings("dls");
    settings.mBinaryThreshold = c.threshold;
    settings.mDataLevel = 3;
    CCountedPtr<CDataLoggerSocket> socket(
        new CDataLoggerSocket(ByteTraits(), settings, CCountedPtr<CRelayLogger>(target.get())));
    std::string bytes(static_cast<size_t>(c.bytes), 'b');
    CSocketWriteRequest write(0, c.bytes, FramesAt(bytes.data(), ByteTraits()));
    EXPECT_EQ(static_cast<CDataPushSocket&>(*socket).Write(write), c.bytes);
    ASSERT_EQ(target->mLines.size(), 1u);
    EXPECT_EQ(target->mLines[0].origin, "dls");
    EXPECT_EQ(target->mLines[0].level, c.level);
    EXPECT_EQ(target->mLines[0].text, bytes);
}

// 10 bytes stay below 16 and keep the data level 3, 16 bytes reach the threshold and go out at 1,
// and with -1 even 64 keep 3.
INSTANTIATE_TEST_SUITE_P(Thresholds, DataLoggerLevels,
                         ::testing::Values(RelayCase{16, 10, 3}, RelayCase{16, 16, 1}, RelayCase{-1, 64, 3}));

TEST(CDataLoggerSocket, PositionsAndTheTargetsFaces)
{
    CCountedPtr<CLineLogger> target(new CLineLogger());
    target->mInput = MemorySocket("abcdef");
    CCountedPtr<CDataLoggerSocket> socket(
        new CDataLoggerSocket(ByteTraits(), LineSettings("d"), CCountedPtr<CRelayLogger>(target.get())));
    char bytes[8] = "0123456";
    CSocketWriteRequest first(0, 3, FramesAt(bytes, ByteTraits()));
    EXPECT_EQ(static_cast<CDataPushSocket&>(*socket).Write(first), 3);
    // The first write ended at 3, so 5 would leave a gap; it is refused and nothing is relayed.
    CSocketWriteRequest skipped(5, 1, FramesAt(bytes, ByteTraits()));
    static_cast<CDataPushSocket&>(*socket).Write(skipped);
    EXPECT_EQ(skipped.mResult, kSocketParameterError);
    EXPECT_EQ(target->mLines.size(), 1u);

    // The pull face reads the target's data input.
    char got[4] = {};
    CSocketReadRequest read(0, 4, FramesAt(got, ByteTraits()));
    EXPECT_EQ(static_cast<CDataPullSocket&>(*socket).Read(read), 4);
    EXPECT_EQ(std::string(got, 4), "abcd");
    // Four bytes of the target's input are already read, so going back to 0 is refused too.
    CSocketReadRequest away(0, 1, FramesAt(got, ByteTraits()));
    static_cast<CDataPullSocket&>(*socket).Read(away);
    EXPECT_EQ(away.mResult, kSocketParameterError);

    EXPECT_EQ(socket->WriteData("zz", 2), 2);
    EXPECT_EQ(target->mWritten, 2);

    CCountedPtr<CDataLoggerSocket> alone(new CDataLoggerSocket(ByteTraits(), LineSettings("a"), nullptr));
    void* face = nullptr;
    EXPECT_EQ(alone->GetDataSocket(&face, 2), -1);
    ASSERT_EQ(alone->GetDataSocket(&face, 0), 0);
    // The face travels as void*, so it must be the address of the push base itself, which can
    // differ from the object's; a caller casts it straight back.
    EXPECT_EQ(face, static_cast<void*>(static_cast<CDataPushSocket*>(alone.get())));
    // Gives back the reference that came with the face; no counted pointer holds it here.
    alone->Release();
    // Without a target a line still counts as taken in full, while raw data moves no bytes.
    EXPECT_EQ(alone->Relay("o", 3, "abc", 3), 3);
    EXPECT_EQ(alone->WriteData("abc", 3), 0);
    EXPECT_EQ(alone->ReadData(got, 4), 0);
}

TEST(CLogBuffer, AppendsOneLineOfItsOriginLevelAndBytes)
{
    CCountedPtr<CLogBuffer> buffer(new CLogBuffer(ByteTraits(), 0, CDataBuffer::kGrowable, 5, "Open()", true));
    CSocketWriteRequest write(0, 3, FramesAt(const_cast<char*>("abc"), ByteTraits()));
    static_cast<CDataPushSocket&>(*buffer).Write(write);
    CLogText text("> ");
    // Goes behind the text already there and adds no newline.
    buffer->AppendTo(text);
    EXPECT_STREQ(text.GetText(), "> Open(): ERROR:abc");

    // No bytes written means no line at all, not a lone level name.
    CCountedPtr<CLogBuffer> empty(new CLogBuffer(ByteTraits(), 0, CDataBuffer::kGrowable, 9, nullptr, false));
    CLogText none;
    empty->AppendTo(none);
    EXPECT_STREQ(none.GetText(), "");
}
