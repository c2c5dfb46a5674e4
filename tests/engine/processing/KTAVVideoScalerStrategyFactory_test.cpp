/*
 * Checks that installing the engine's factory replaces the one in place and that it creates a
 * strategy for algorithms 0, 1 and 2. The installed factory is shared static state, so the earlier
 * one is kept and put back at the end.
 */
#include "engine/processing/KTAVVideoScalerStrategyFactory.h"

#include <gtest/gtest.h>

namespace {

// A strategy that only says it is there.
class PresentStrategy : public KTAVVideoScalerStrategy {
public:
    KTAVResult Scale(const KTAVMediaBufferPtr&, const KTAVMediaBufferPtr&, int32_t) override { return KTAVResult::Ok; }
};

TEST(KTAVVideoScalerStrategyFactoryTest, InstalledItAnswersForTheBuffers)
{
    auto present = std::make_shared<PresentStrategy>();
    KTAVVideoScalerStrategy::Factory previous =
        KTAVVideoScalerStrategy::InstallFactory([present](int32_t) { return present; });
    // Proves the placeholder is in use, so the answers after Install() must come from the new
    // factory.
    EXPECT_EQ(KTAVVideoScalerStrategy::Create(0), present);
    KTAVVideoScalerStrategyFactory::Install();
    EXPECT_EQ(KTAVVideoScalerStrategy::Create(0)->GetAlgorithm(), 0);
    EXPECT_EQ(KTAVVideoScalerStrategy::Create(1)->GetAlgorithm(), 1);
    EXPECT_EQ(KTAVVideoScalerStrategy::Create(2)->GetAlgorithm(), 2);
    // An unknown algorithm gives null, not a default strategy.
    EXPECT_EQ(KTAVVideoScalerStrategy::Create(7), nullptr);
    KTAVVideoScalerStrategy::InstallFactory(std::move(previous));
}

} // namespace
