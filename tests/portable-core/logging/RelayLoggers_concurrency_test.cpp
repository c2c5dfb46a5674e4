/*
 * Runs the forwarding logger and the process-wide logger from several threads at once and checks
 * what comes out. Writers relay fixed-size records into a small ring while one thread drains it
 * into a collector, whose plain string is read only after every thread is joined. The other test
 * races the first fetch of the global logger and compares the pointers each thread saw.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "portable-core/logging/CForwardingLogger.h"
#include "portable-core/logging/GlobalRelayLogger.h"
#include "portable-core/logging/RelayLogging.h"

namespace {

// Collects drained text; only the draining thread calls it.
class CCollector : public CRelayLogger {
public:
    int Relay(const char*, int, const char* text, int length) override
    {
        mText.append(text, static_cast<size_t>(length));
        return length;
    }
    std::string mText;
};

TEST(ForwardingLoggerConcurrency, WritersAndADrainerKeepEveryQueuedLineWhole)
{
    constexpr int kWriters = 4;
    constexpr int kLines = 3000;
    CCountedPtr<CCollector> collector(new CCollector);
    // The 256-byte ring holds at most 32 records of 8 bytes, so writers can find it full. Such a
    // record is refused, and the writer moves on without counting it.
    CCountedPtr<CForwardingLogger> forwarding(new CForwardingLogger(collector, 0, 256, 1));
    std::atomic<int> accepted[kWriters] = {};
    std::atomic<bool> writing{true};

    std::thread drainer([&] {
        while (writing.load())
            forwarding->Drain();
        // Picks up what was queued after the loop's last pass; the flag falls only once the
        // writers are joined, so nothing can follow this drain.
        forwarding->Drain();
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            char line[24];
            for (int i = 0; i < kLines; ++i) {
                std::snprintf(line, sizeof(line), "%c%06d;", static_cast<char>('0' + w), i);
                if (forwarding->Relay("o", 1, line, 8) == 8)
                    accepted[w].fetch_add(1);
            }
        });
    }
    for (std::thread& t : writers) t.join();
    writing = false;
    drainer.join();

    const std::string& text = collector->mText;
    int total = 0;
    for (const auto& count : accepted) total += count.load();
    ASSERT_EQ(text.size(), static_cast<size_t>(total) * 8);
    // Every record arrives whole, and each writer's records keep their order.
    std::map<int, int> lastOfWriter;
    for (size_t at = 0; at < text.size(); at += 8) {
        ASSERT_EQ(text[at + 7], ';') << "record at " << at;
        const int writer = text[at] - '0';
        const int index = std::stoi(text.substr(at + 1, 6));
        ASSERT_GE(writer, 0);
        ASSERT_LT(writer, kWriters);
        auto found = lastOfWriter.find(writer);
        if (found != lastOfWriter.end()) {
            // Refused records leave gaps, so an index need only grow, not follow its predecessor
            // by one.
            ASSERT_LT(found->second, index);
        }
        lastOfWriter[writer] = index;
    }
}

TEST(GlobalRelayLoggerConcurrency, FirstUseFromManyThreadsMakesOneLogger)
{
    std::vector<std::thread> threads;
    std::vector<CRelayLogger*> seen(8, nullptr);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            seen[i] = GetGlobalRelayLogger().get();
            RelayLoggerPrintf(GetGlobalRelayLogger(), "o", 4, "thread %d", i);
        });
    }
    for (std::thread& t : threads) t.join();
    for (CRelayLogger* logger : seen) EXPECT_EQ(logger, seen[0]);
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(GlobalRelayLogger::GetSingletonCount(), 2u);  // the process-wide pointer's reference
}

}  // namespace
