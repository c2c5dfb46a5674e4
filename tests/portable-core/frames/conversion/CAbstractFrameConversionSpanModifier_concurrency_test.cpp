/*
 * Registers span modifiers on one thread while four others keep walking the list. The counter
 * links the two sides: it is raised only after a registration is complete, so a walker that reads
 * it first knows the least number of modifiers its walk must meet.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "portable-core/frames/conversion/CAbstractFrameConversionSpanModifier.h"
#include "portable-core/frames/conversion/TRegisteredSpanModifier.h"

namespace {

class CountingModifier : public CAbstractFrameConversionSpanModifier {
public:
    explicit CountingModifier(int id) : mID(id) {}
    void Modify(CAbstractFrameConversionSpan& span) override
    {
        // The id gives each modifier its own subtype, because a span drops repeated kinds and the
        // count would then fall short.
        CAbstractFrameConversionSpan::AddIntermediateKind(span, kFrameTypeMetal,
                                                          static_cast<CAbstractFrameSubtype>(100 + mID));
    }

private:
    int mID;
};

// Modifiers registered after start-up while searches walk the list: every
// walker sees whole modifiers only, and the last walk sees all of them.
TEST(CAbstractFrameConversionSpanModifierConcurrencyTest, RegisteringWhileWalking)
{
    constexpr int kModifiers = 8;
    constexpr int kWalkers = 4;
    std::atomic<int> registered{0};
    std::vector<std::unique_ptr<TRegisteredSpanModifier<CountingModifier>>> modifiers;
    std::vector<std::thread> walkers;
    std::vector<int> lastCounts(kWalkers);
    for (int w = 0; w < kWalkers; ++w)
        walkers.emplace_back([&, w] {
            int count = 0;
            do {
                // Must be read before the walk. If it says 3, three registrations were finished by
                // then and the walk must find at least three; read afterwards, it could count one
                // the walk had missed.
                const int seenBefore = registered.load(std::memory_order_acquire);
                CAbstractFrameConversionSpan span;
                CAbstractFrameConversionSpanModifier::ModifySpan(span);
                count = span.mKindCount;
                EXPECT_GE(count, seenBefore);
                // Leaves only after a walk that began with all eight registered, so the final
                // count is a full one.
                if (seenBefore == kModifiers)
                    break;
            } while (true);
            lastCounts[w] = count;
        });
    for (int i = 0; i < kModifiers; ++i) {
        modifiers.push_back(std::make_unique<TRegisteredSpanModifier<CountingModifier>>(i));
        // The release store pairs with the walkers' acquire load and must follow the construction
        // it announces.
        registered.store(i + 1, std::memory_order_release);
    }
    for (std::thread& walker : walkers)
        walker.join();
    for (int count : lastCounts)
        EXPECT_GE(count, kModifiers);
    // The first to go empties the list.
    modifiers.pop_back();
    // Seven modifiers are still alive here, yet none can be reached from the head.
    EXPECT_EQ(CAbstractFrameConversionSpanModifier::GetHead(), nullptr);
}

}  // namespace
