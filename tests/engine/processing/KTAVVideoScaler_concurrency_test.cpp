#include "engine/manager/KTAVManager.h"
#include "engine/processing/KTAVVideoScaler.h"
#include "engine/processing/KTAVVideoScalerStrategyFactory.h"
#include "tests/support/KTAVTestColorBars.h"
#include "tests/support/KTAVUnitHarness.h"

#include <gtest/gtest.h>

namespace {

// Pictures written to the input pin are scaled on the pin's worker thread
// and delivered from it, in order.
TEST(KTAVVideoScalerConcurrencyTest, ScalesOnTheInputPinsWorker)
{
    KTAVManager::GetInstance()->CreateMemoryPoolRAM();
    KTAVVideoScalerStrategy::Factory previous =
        KTAVVideoScalerStrategy::InstallFactory(&KTAVVideoScalerStrategyFactory::Create);
    {
        KTAVUnitHarness<KTAVVideoScaler> scaler(KTAVFilterCreationDescriptor{2, false});
        scaler->SetQuality(1);
        scaler->SetDestinationFourCC("UYVY");
        scaler->SetDestinationSize(KTCSizeInteger{320, 180});
        ASSERT_TRUE(scaler.Init().Succeeded());
        auto& out = scaler.Collect(0);
        ASSERT_TRUE(scaler.Run().Succeeded());
        // One at a time, so the input queue's limit of 2 never drops one.
        for (int64_t i = 1; i <= 3; ++i) {
            auto bars = KTAVTestColorBars(KTAVMakeFourCC("NV12"), 640, 360);
            bars->SetTimestamp(KTAVTimestamp(i * 1000));
            ASSERT_TRUE(scaler.Write(0, bars).Succeeded());
            ASSERT_TRUE(out.WaitFor(static_cast<size_t>(i)));
        }
        const auto deliveries = out.Deliveries();
        for (size_t i = 0; i < deliveries.size(); ++i) {
            EXPECT_EQ(deliveries[i].threadName.rfind("TBQ - ", 0), 0u) << deliveries[i].threadName;
            EXPECT_EQ(deliveries[i].buffer->GetTimestamp().GetMicroseconds(), static_cast<int64_t>(i + 1) * 1000);
        }
        scaler.Pause();
    }
    KTAVVideoScalerStrategy::InstallFactory(std::move(previous));
}

} // namespace
