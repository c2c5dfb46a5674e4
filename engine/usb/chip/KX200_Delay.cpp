/*
 * Provides the chip code's sleeps and the hook that replaces them in tests. Both sleep functions
 * offer the amount to Record first and return without sleeping when a recorder took it.
 */
#include "engine/usb/chip/KX200_Delay.h"

#include "engine/usb/chip/testing/KX200_DelayTesting.h"

#include <cerrno>
#include <mutex>
#include <time.h>
#include <unistd.h>

namespace {

std::mutex& RecorderMutex()
{
    static std::mutex mutex;
    return mutex;
}

KX200_DelayTesting::Recorder& InstalledRecorder()
{
    static KX200_DelayTesting::Recorder recorder;
    return recorder;
}

bool Record(KX200_DelayTesting::SleepKind kind, int64_t amount)
{
    // The lock is held while the recorder runs, so a recorder must not call SetRecorder or a delay
    // function.
    std::lock_guard<std::mutex> lock(RecorderMutex());
    if (!InstalledRecorder())
        return false;
    InstalledRecorder()(kind, amount);
    return true;
}

} // namespace

void KX200_DelayTesting::SetRecorder(Recorder recorder)
{
    std::lock_guard<std::mutex> lock(RecorderMutex());
    InstalledRecorder() = std::move(recorder);
}

void KX200_DelayMs(int ms)
{
    // 100 ms goes out as 100000000 ns, 101 ms as 101000 us. The cast keeps the products from
    // overflowing int.
    if (static_cast<int64_t>(ms) * 10000 > 1000000)
        KX200_DelayUs(static_cast<int64_t>(ms) * 1000);
    else
        KX200_DelayNs(static_cast<int64_t>(ms) * 1000000);
}

void KX200_DelayUs(int64_t microseconds)
{
    // Recorded before the range check, so tests see zero and negative amounts too.
    if (Record(KX200_DelayTesting::SleepKind::Microseconds, microseconds) || microseconds <= 0)
        return;
    // usleep takes less than a second per call; longer waits go in slices.
    while (microseconds > 0) {
        int64_t slice = microseconds < 999999 ? microseconds : 999999;
        usleep(static_cast<useconds_t>(slice));
        microseconds -= slice;
    }
}

void KX200_DelayNs(int64_t nanoseconds)
{
    if (Record(KX200_DelayTesting::SleepKind::Nanoseconds, nanoseconds) || nanoseconds <= 0)
        return;
    timespec request{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
    timespec remaining{};
    // After a signal the sleep resumes with the time left.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}
