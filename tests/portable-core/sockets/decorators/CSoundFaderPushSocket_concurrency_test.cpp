#include "portable-core/sockets/decorators/CSoundFaderPushSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sound/CFrameOps.h"

namespace {

// Checks every sample it is given against the bound of the gains in use.
class CBoundSink : public CSoundPushSocket {
public:
    CBoundSink() : CSoundPushSocket(CSoundTraits(6, 2, 48000)) {}
    bool mInBounds = true;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override
    {
        const auto* samples = static_cast<const float*>(request.mBuffer.mData);
        for (Int64 i = 0; i < request.mRequested * 2; ++i)
            mInBounds = mInBounds && std::isfinite(samples[i]) && std::fabs(samples[i]) <= 0.5f;
        request.SetResult(0, request.mRequested, false);
        return request.Finish();
    }
};

// One thread writes while another keeps setting new gains, all at or below
// 0 dB: every write goes through whole and never above its input.
TEST(CSoundFaderPushSocketConcurrency, GainsChangeWhileAnotherThreadWrites)
{
    CCountedPtr<CBoundSink> sink(new CBoundSink());
    CCountedPtr<CSoundFaderPushSocket> fader(new CSoundFaderPushSocket(sink, false, -6.0, -0.5, -60.0));
    std::atomic<bool> changing{true};
    std::atomic<int> writes{0};
    std::thread writer([&] {
        std::vector<float> block(2 * 480, 0.5f);
        CFramePointer frames;
        static_cast<CDataTraits&>(frames) = *fader;
        frames.mData = block.data();
        while (changing.load() || writes.load() < 50) {
            CSocketWriteRequest request(kSequential, 480, frames);
            ASSERT_EQ(fader->Write(request), 480);
            writes.fetch_add(1);
        }
    });
    for (int i = 0; i < 500; ++i) {
        fader->SetGain(i % 2 == 1, -0.5 * (i % 40), i % 3 == 0 ? 0.0 : 30.0);
        if (i % 10 == 0)
            std::this_thread::yield();
    }
    changing.store(false);
    writer.join();
    EXPECT_TRUE(sink->mInBounds);
    EXPECT_GE(writes.load(), 50);
}

}  // namespace
