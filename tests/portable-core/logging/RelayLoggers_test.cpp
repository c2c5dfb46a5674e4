/*
 * Checks the loggers and the relay helpers from a single thread. A capturing logger stands at the
 * downstream end and records each line, level and origin that reaches it, or throws on request.
 * Text goes in through the printf and text helpers, a log message or a forwarding logger, and the
 * tests compare what was captured with the lengths handed back to the caller.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "portable-core/logging/CForwardingLogger.h"
#include "portable-core/logging/CLogMessage.h"
#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/logging/GlobalRelayLogger.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/text/CLogText.h"

namespace {

class CCapturingLogger : public CRelayLogger {
public:
    struct Line {
        std::string origin;
        int level;
        std::string text;
    };
    int Relay(const char* origin, int level, const char* text, int length) override
    {
        // Thrown before anything is recorded, so a failed relay leaves no entry in mLines.
        if (mThrow)
            throw std::runtime_error("downstream failed");
        mLines.push_back({origin ? origin : "(null)", level, std::string(text, static_cast<size_t>(length))});
        return length;
    }
    void Flush() override { ++mFlushes; }
    std::vector<Line> mLines;
    int mFlushes = 0;
    bool mThrow = false;
};

CCountedPtr<CCapturingLogger> MakeCapture() { return CCountedPtr<CCapturingLogger>(new CCapturingLogger); }

TEST(CRelayLogger, BaseDropsEverything)
{
    CCountedPtr<CRelayLogger> logger(new CRelayLogger);
    EXPECT_EQ(logger->Relay("f", 4, "text", 4), 0);
    CCountedPtr<CRelayLogger> target(new CRelayLogger);
    // The pointer goes in holding a logger, so finding it empty afterwards shows that the call
    // cleared it.
    logger->GetTarget(target, 65, nullptr);
    EXPECT_FALSE(target);
    EXPECT_EQ(logger->WriteData("ab", 2), 0);
    // Starts as its own address, a value that is not null, so the null check below can pass only
    // if the call wrote to it.
    void* socket = &socket;
    EXPECT_EQ(logger->GetDataSocket(&socket, 0), -1);
    EXPECT_EQ(socket, nullptr);
}

TEST(GlobalRelayLogger, ProcessWideLoggerAcceptsAndDropsLines)
{
    const CCountedPtr<CRelayLogger>& global = GetGlobalRelayLogger();
    ASSERT_TRUE(global);
    EXPECT_EQ(&GetGlobalRelayLogger(), &global);
    // "value 17 of x" has 13 characters; the logger drops the line but still reports its full
    // length.
    EXPECT_EQ(RelayLoggerPrintf(global, "origin", 4, "value %d of %s", 17, "x"), 13);
    EXPECT_EQ(global->Relay("o", 3, "abc", 3), 3);

    // References to the singleton count its storage.
    const uint32_t count = GlobalRelayLogger::GetSingletonCount();
    EXPECT_GE(count, 2u);
    {
        CCountedPtr<CRelayLogger> another = GlobalRelayLogger::GetInstance();
        EXPECT_EQ(another.get(), global.get());
        EXPECT_EQ(GlobalRelayLogger::GetSingletonCount(), count + 1);
    }
    EXPECT_EQ(GlobalRelayLogger::GetSingletonCount(), count);
}

TEST(RelayLogging, PrintfCutsAt4094Characters)
{
    auto capture = MakeCapture();
    const std::string big(5000, 'k');
    // The length returned is that of the cut text, 4094, not the 5000 characters asked for.
    EXPECT_EQ(RelayLoggerPrintf(capture.get(), "o", 5, "%s", big.c_str()), 4094);
    ASSERT_EQ(capture->mLines.size(), 1u);
    EXPECT_EQ(capture->mLines[0].text, big.substr(0, 4094));
    EXPECT_EQ(capture->mLines[0].level, 5);
    // Without a logger the length is returned.
    EXPECT_EQ(RelayLoggerPrintf(static_cast<CRelayLogger*>(nullptr), "o", 5, "%s", big.c_str()), 4094);
    EXPECT_EQ(RelayLoggerPrintf(CCountedPtr<CRelayLogger>(), "o", 5, "abc"), 3);
}

TEST(RelayLogging, TextForms)
{
    auto capture = MakeCapture();
    CCountedPtr<CRelayLogger> logger = capture;
    EXPECT_EQ(RelayLoggerText(logger, "o", 3, CLogText()), 0);
    EXPECT_TRUE(capture->mLines.empty());
    EXPECT_EQ(RelayLoggerText(logger, "o", 3, CLogText("line")), 4);
    ASSERT_EQ(capture->mLines.size(), 1u);
    EXPECT_EQ(capture->mLines[0].text, "line");
    EXPECT_EQ(RelayLoggerText(static_cast<CRelayLogger*>(nullptr), "o", 3, CLogText("line")), 4);
}

TEST(RelayLogging, SetGlobalRelayLoggerSwapsAndHandsBackThePrevious)
{
    auto capture = MakeCapture();
    CCountedPtr<CRelayLogger> previous;
    // The first argument receives the logger that was global until now, the second takes its
    // place.
    SetGlobalRelayLogger(previous, capture);
    EXPECT_EQ(GetGlobalRelayLogger().get(), capture.get());
    RelayLoggerPrintf(GetGlobalRelayLogger(), "o", 4, "routed");
    ASSERT_EQ(capture->mLines.size(), 1u);

    CCountedPtr<CRelayLogger> mine;
    // Puts the original logger back. The global outlives this test, so without the swap later
    // tests would log into this capture.
    SetGlobalRelayLogger(mine, previous);
    EXPECT_EQ(mine.get(), capture.get());
    EXPECT_EQ(GetGlobalRelayLogger().get(), previous.get());
}

TEST(CLogMessage, RelaysOnceAtItsEndAndNothingWhenEmpty)
{
    auto capture = MakeCapture();
    {
        // The message relays from its destructor, so the inner scope decides when the line
        // appears. A null origin arrives as an empty string; had null been passed on, the capture
        // would show "(null)".
        CLogMessage message(capture, 4, nullptr);
        message.Text().Append("part one, ");
        message.Text().AppendFormat(16, "part %d", 2);
        EXPECT_TRUE(capture->mLines.empty());
    }
    ASSERT_EQ(capture->mLines.size(), 1u);
    EXPECT_EQ(capture->mLines[0].origin, "");
    EXPECT_EQ(capture->mLines[0].text, "part one, part 2");
    {
        CLogMessage empty(capture, 4, "origin");
    }
    EXPECT_EQ(capture->mLines.size(), 1u);
}

TEST(CLogMessage, LoggerExceptionIsSwallowedWhileAnotherPropagates)
{
    auto capture = MakeCapture();
    capture->mThrow = true;
    try {
        // The destructor runs while the 5 is already unwinding the stack. An exception leaving it
        // then would end the process through std::terminate, so the logger's own is swallowed.
        CLogMessage message(capture, 4, "o");
        message.Text().Append("x");
        throw 5;
    } catch (int code) {
        EXPECT_EQ(code, 5);
    }
    // Here no other exception is in flight when the message ends, so the logger's exception
    // reaches the caller.
    EXPECT_THROW(
        {
            CLogMessage message(capture, 4, "o");
            message.Text().Append("x");
        },
        std::runtime_error);
}

TEST(CForwardingLogger, QueuesByLevelAndRoom)
{
    auto capture = MakeCapture();
    // Minimum level 4, a ring of 64 bytes, no mirror.
    CCountedPtr<CForwardingLogger> forwarding(new CForwardingLogger(capture, 4, 64, 0));
    const std::string tooLong(70, 'L');
    // 70 bytes can never fit a ring of 64, so the line is refused with 0 even though the ring is
    // empty.
    EXPECT_EQ(forwarding->Relay("o", 5, tooLong.c_str(), 70), 0);
    EXPECT_EQ(forwarding->Relay("o", 3, "low", 3), 3);  // below the minimum, not queued
    EXPECT_EQ(forwarding->Relay("o", 4, "one;", 4), 4);
    EXPECT_EQ(forwarding->Relay("o", 5, "two;", 4), 4);
    EXPECT_EQ(forwarding->Relay("o", 5, "", 0), 0);
    EXPECT_TRUE(capture->mLines.empty());

    forwarding->Drain();
    ASSERT_EQ(capture->mLines.size(), 1u);
    // Both queued texts leave as one line. It carries level 4, although the second text came in at
    // 5, and an empty origin in place of "o".
    EXPECT_EQ(capture->mLines[0].text, "one;two;");
    EXPECT_EQ(capture->mLines[0].level, 4);
    EXPECT_EQ(capture->mLines[0].origin, "");
    // A drain of an empty ring relays nothing, not even an empty line.
    forwarding->Drain();
    EXPECT_EQ(capture->mLines.size(), 1u);

    forwarding->Flush();
    EXPECT_EQ(capture->mFlushes, 1);
}

TEST(CForwardingLogger, WrappedRangeIsRelayedWholeWithMirrorAndInTwoPartsWithout)
{
    for (int mirror : {0, 1}) {
        SCOPED_TRACE(mirror);
        auto capture = MakeCapture();
        CCountedPtr<CForwardingLogger> forwarding(new CForwardingLogger(capture, 0, 16, mirror));
        // Filling and draining ten bytes moves the ring's position to 10, so that the next ten
        // bytes run over the end at 16.
        forwarding->Relay("o", 1, "0123456789", 10);
        forwarding->Drain();
        forwarding->Relay("o", 1, "abcdefghij", 10);  // positions 10..15, then 0..3
        capture->mLines.clear();
        forwarding->Drain();
        std::string joined;
        for (const auto& line : capture->mLines) joined += line.text;
        EXPECT_EQ(joined, "abcdefghij");
        // With the mirror the wrapped bytes can be read in one run; without it they come as
        // "abcdef" and then "ghij".
        EXPECT_EQ(capture->mLines.size(), mirror ? 1u : 2u);
    }
}

TEST(CForwardingLogger, RejectsRingSizeThatIsNotAPowerOfTwo)
{
    try {
        // 48 is 32 + 16. The constructor reports the bad size by throwing a plain int, hence the
        // catch by int.
        CForwardingLogger logger(nullptr, 0, 48, 0);
        FAIL() << "accepted";
    } catch (int code) {
        EXPECT_EQ(code, -1);
    }
}

TEST(CForwardingLogger, DownstreamFailureDuringDrainIsIgnored)
{
    auto capture = MakeCapture();
    CCountedPtr<CForwardingLogger> forwarding(new CForwardingLogger(capture, 0, 32, 0));
    forwarding->Relay("o", 1, "lost", 4);
    capture->mThrow = true;
    // The failed drain still consumes its bytes: the next one delivers "next" alone, without
    // "lost" in front.
    EXPECT_NO_THROW(forwarding->Drain());
    capture->mThrow = false;
    forwarding->Relay("o", 1, "next", 4);
    forwarding->Drain();
    ASSERT_EQ(capture->mLines.size(), 1u);
    EXPECT_EQ(capture->mLines[0].text, "next");
}

}  // namespace
