#include "portable-core/sockets/adapters/CSoundMixerSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "tests/portable-core/sockets/adapters/SoundAdapterFixtures.h"

namespace {

// One thread mixes block after block while another adds, re-gains, moves and
// removes sources; every read must deliver its whole block of sane samples.
TEST(CSoundMixerSocketConcurrency, SourcesChangeWhileAnotherThreadMixes)
{
    CCountedPtr<CSoundMixerSocket> mixer(
        new CSoundMixerSocket(CSoundTraits(6, 2, 48000), 0, 256, 0, nullptr, -1.0, -120.0, 0));
    std::atomic<bool> changing{true};
    std::atomic<int> reads{0};

    std::thread reader([&] {
        Int64 position = 0;
        while (changing.load() || reads.load() < 50) {
            adapter_fixtures::Samples read = adapter_fixtures::ReadSamples(*mixer, position, 480);
            ASSERT_EQ(read.result, 0);
            ASSERT_EQ(read.frames, 480);
            for (double v : read.values)
                ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 1.0);
            position += 480;
            reads.fetch_add(1);
        }
    });

    for (int i = 0; i < 300; ++i) {
        mixer->AddInput(sound_fixtures::MakeSource(6, 2, 48000, 1 << 30, sound_fixtures::Constant(0.001)), i % 2 == 0,
                        i % 3 == 0, i % 3, -6.0);
        const int count = mixer->GetSourceCount();
        mixer->SetSourceGain(i % count, i % 2 == 1, -3.0 * (i % 5), 10.0);
        const double gains[] = {-1.0, -4.0};
        mixer->SetSourceGains((i + 1) % count, gains, false, 0.0);
        mixer->SetSourceStart(i % count, 0);
        if (count > 4)
            mixer->RemoveSource(mixer->GetSource(i % count));
        // Let the reader get a block in now and then, without depending on it.
        if (i % 10 == 0)
            std::this_thread::yield();
    }
    changing.store(false);
    reader.join();
    EXPECT_GE(reads.load(), 50);
    EXPECT_LE(mixer->GetSourceCount(), 5);
}

}  // namespace
