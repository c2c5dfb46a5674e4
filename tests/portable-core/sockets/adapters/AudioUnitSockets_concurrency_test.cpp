#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <mutex>
#include <cstdlib>
#include <new>
#include <thread>

#include "platform/audiotoolbox/testing/AudioToolboxTesting.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/adapters/CAudioUnitRawSocket.h"
#include "tests/portable-core/sockets/SoundFixtures.h"
#include "tests/portable-core/sockets/adapters/AudioUnitFixtures.h"

using namespace audio_unit_fixtures;

// While an output unit's render callback runs, every allocation and every
// mutex lock on that thread is counted.
namespace {

thread_local bool tInCallback = false;
std::atomic<int> gCallbackAllocations{0};
std::atomic<int> gCallbackLocks{0};
std::atomic<int> gCallbacks{0};

void BeginCallback()
{
    tInCallback = true;
    ++gCallbacks;
}

void EndCallback()
{
    tInCallback = false;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PONTARO_SANITIZED 1
#endif
#endif
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__) && !defined(PONTARO_SANITIZED)
// The sanitizers keep their own allocators and lock interceptors, so the
// probes run in the plain build only.
#define PONTARO_PROBES 1

void* CountedAllocation(std::size_t size)
{
    if (tInCallback)
        ++gCallbackAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size)
{
    return CountedAllocation(size);
}
void* operator new[](std::size_t size)
{
    return CountedAllocation(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

// Every lock of a pthread mutex (std::mutex included) passes through here.
extern "C" int RealMutexLock(pthread_mutex_t* mutex);
__asm__(".symver RealMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (tInCallback)
        ++gCallbackLocks;
    return RealMutexLock(mutex);
}
#else
}  // namespace
#endif

namespace {

class OutputUnitSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        AudioToolboxTesting::Reset();
        AudioToolboxTesting::SetNullDeviceFormat(PlanarStereo());
        AudioToolboxTesting::SetNullDeviceSliceFrames(480);
        AudioToolboxTesting::UseManualClock(true);
    }
    void TearDown() override
    {
        AudioToolboxTesting::SetRenderProbe(nullptr, nullptr);
        AudioToolboxTesting::Reset();
    }
};

TEST(CallbackProbes, SeeAllocationsAndLocks)
{
    std::mutex mutex;
    BeginCallback();
    delete new int(1);
    mutex.lock();
    mutex.unlock();
    EndCallback();
#if PONTARO_PROBES
    EXPECT_EQ(gCallbackAllocations.exchange(0), 1);
    EXPECT_EQ(gCallbackLocks.exchange(0), 1);
#endif
    gCallbacks = 0;
}

TEST_F(OutputUnitSocket, DeviceThreadNeitherAllocatesNorLocks)
{
    gCallbacks = 0;
    CCountedPtr<CToneSource> tone(new CToneSource(2, 48000, 1000.0, 0.5));
    Int64 slice = 512;
    CCountedPtr<CAudioUnitRawSocket> output(
        new CAudioUnitRawSocket(tone, CSoundTraits(6, 0, 48000), HALOutput(), 0, &slice, 1.0f));
    // The one report of a starting flow in the process comes first.
    ASSERT_EQ(AudioToolboxTesting::StepSlices(1), 1u);
    ASSERT_TRUE(CAudioUnitRawSocket::HasFlowStarted());
    AudioToolboxTesting::SetRenderProbe(&BeginCallback, &EndCallback);
    ASSERT_EQ(AudioToolboxTesting::StepSlices(50), 50u);
    AudioToolboxTesting::SetRenderProbe(nullptr, nullptr);
    EXPECT_EQ(gCallbacks.load(), 50);
#if PONTARO_PROBES
    EXPECT_EQ(gCallbackAllocations.load(), 0);
    EXPECT_EQ(gCallbackLocks.load(), 0);
#endif
    output.reset();
    const std::vector<float> played = AudioToolboxTesting::TakeRecordedSamples();
    ASSERT_EQ(played.size(), 51u * 480u * 2u);
    EXPECT_FLOAT_EQ(played[(51 * 480 - 1) * 2], tone->SampleAt(51 * 480 - 1));
}

TEST_F(OutputUnitSocket, ReaderCannotDisturbTheDeviceThread)
{
    CCountedPtr<CToneSource> tone(new CToneSource(2, 48000, 1000.0, 0.5, 1'000'000));
    CCountedPtr<CToneSource> other(new CToneSource(2, 48000, 500.0, 0.5));
    Int64 slice = 512;
    CCountedPtr<CAudioUnitRawSocket> output(
        new CAudioUnitRawSocket(tone, CSoundTraits(6, 0, 48000), HALOutput(), 0, &slice, 1.0f));
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    std::atomic<int> rounds{0};
    std::thread reader([&] {
        do {
            ++rounds;
            EXPECT_EQ(output->GetFrameCount(), 1'000'000);
            refused += !output->SetUpstream(CCountedPtr<CSoundPullSocket>(other.get()));
            sound_fixtures::ReadResult r = sound_fixtures::ReadFloat(*output, 0, 32, 2);
            EXPECT_EQ(r.result, kSocketParameterError);
        } while (!stop.load());
    });
    while (rounds.load() == 0)
        std::this_thread::yield();
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(AudioToolboxTesting::StepSlices(1), 1u);
    stop = true;
    reader.join();
    EXPECT_EQ(refused.load(), rounds.load());
    output.reset();
    const std::vector<float> played = AudioToolboxTesting::TakeRecordedSamples();
    ASSERT_EQ(played.size(), 40u * 480u * 2u);
    for (size_t frame = 0; frame < played.size() / 2; frame += 97)
        EXPECT_FLOAT_EQ(played[frame * 2], tone->SampleAt(static_cast<Int64>(frame)));
}

}  // namespace
