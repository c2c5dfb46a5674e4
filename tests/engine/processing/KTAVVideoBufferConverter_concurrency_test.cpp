#include "engine/core/KTAVConstantsProperties.h"
#include "engine/processing/KTAVVideoBufferConverter.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "tests/engine/processing/KTAVVideoUnitTest.h"
#include "tests/support/KTAVUnitHarness.h"

#include <gtest/gtest.h>

namespace {

using KTAVVideoBufferConverterConcurrencyTest = KTAVVideoUnitTest;

// Frames written through the converter's blocking Threaded pin, which
// holds 5, come out in order on its worker.
TEST_F(KTAVVideoBufferConverterConcurrencyTest, TheConvertersWorkerDeliversWhatItsInputPinQueued)
{
    KTAVUnitHarness<KTAVVideoBufferConverter> converter(KTAVFilterCreationDescriptor{3, true});
    ASSERT_TRUE(converter.Init().Succeeded());
    EXPECT_EQ(converter.In(0)->GetQueueMode(), KTAVPinQueueModeThreadedBlocking);
    EXPECT_EQ(converter.In(0)->GetQueue()->GetMaxBufferCount(), 5);
    auto& out = converter.Collect(0);
    converter->SetBoolProperty(kKTAVPropOutputGPUBuffers, true);
    ASSERT_TRUE(converter->SetGPU(kGPUA).Succeeded());
    ASSERT_TRUE(converter.Run().Succeeded());
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(converter.Write(0, Picture(i * 1000, static_cast<uint8_t>(i))).Succeeded());
    ASSERT_TRUE(out.WaitFor(20));
    const auto deliveries = out.Deliveries();
    for (size_t i = 0; i < deliveries.size(); ++i) {
        EXPECT_TRUE(deliveries[i].buffer->IsGPUBuffer());
        EXPECT_EQ(deliveries[i].buffer->GetTimestamp().GetMicroseconds(), static_cast<int64_t>(i) * 1000);
    }
    converter.Deinit();
}

} // namespace
