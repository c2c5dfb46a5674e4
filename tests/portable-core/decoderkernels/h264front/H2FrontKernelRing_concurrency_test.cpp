// The CAVLC and CABAC I kernels on one thread filling a small ring that a consumer on
// another thread empties: the consumer receives the records of an
// uninterrupted run, byte for byte.
#include "portable-core/decoderkernels/h264front/H2FrontKernels.h"
#include "portable-core/decoderkernels/h264front/H2FrontRing.h"
#include "tests/support/decoderkernels/h264front/CH2FrontSliceRig.h"
#include "tests/support/decoderkernels/h264host/CH2HostSliceSetup.h"
#include "tests/support/decoderkernels/h264host/CH2HostStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(H2FrontKernelRingConcurrency, AConsumerThreadReceivesEveryRecordWhole)
{
    for (const char* name : {"cavlc-i-qp26", "cavlc-i-mbaff", "cabac-i-qp26", "cabac-i-mbaff"}) {
        SCOPED_TRACE(name);
        const CH2HostStream stream =
            CH2HostStream::Load(std::string(PONTARO_H264_FIXTURES) + "/" + name + ".264");
        ASSERT_FALSE(stream.Slices().empty());
        H2HostPreparedSlice slice;
        ASSERT_TRUE(CH2HostSliceSetup::Prepare(stream.Slices()[0], {}, slice).IsOk());
        const int width = slice.picWidthInMbs, height = int(stream.Slices()[0].sps.FrameHeightInMbs());
        const auto kernel = H2FrontScalar::kKernels[int(slice.kind)];

        CH2FrontSliceRig whole(width, height, slice.picSizeInMbs * kH2RecordLongSlots + 1);
        std::vector<std::vector<uint8_t>> expected;
        ASSERT_EQ(whole.RunThrough(slice, kernel, &expected), slice.endMbAddr);

        // Room for three long records: the kernel stops often, at every
        // point of the consumer's progress.
        CH2FrontSliceRig rig(width, height, 3 * kH2RecordLongSlots + 1);
        rig.Start(slice);
        std::atomic<bool> done{false};
        int32_t result = 0;
        std::thread producer([&] {
            H2KernelContext& context = rig.Context();
            for (;;) {
                result = rig.Resume(kernel);
                if (result < 0 || !context.queueFull)
                    break;
                context.queueFull = 0;
                context.mbAddr = result;
                while (!H2FrontRing::HasRoom(rig.Ring()))
                    std::this_thread::yield();
            }
            done.store(true, std::memory_order_release);
        });
        std::vector<std::vector<uint8_t>> received;
        for (;;) {
            if (const H2MacroblockRecord* record = rig.Reader().Peek()) {
                received.push_back(CH2HostRingReader::RecordBytes(*record));
                if (!rig.Reader().Release()) {
                    // A broken ring: drop what is in it so that the producer ends.
                    ADD_FAILURE() << "record " << received.size() << " does not end where the ring says";
                    std::atomic_ref<int32_t>(rig.Ring().readIndex)
                        .store(std::atomic_ref<int32_t>(rig.Ring().writeIndex).load(std::memory_order_acquire),
                               std::memory_order_release);
                }
                continue;
            }
            if (done.load(std::memory_order_acquire) && rig.Reader().Peek() == nullptr)
                break;
            std::this_thread::yield();
        }
        producer.join();
        EXPECT_EQ(result, slice.endMbAddr);
        ASSERT_EQ(received.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(received[i], expected[i]) << "record " << i;
    }
}

}  // namespace
