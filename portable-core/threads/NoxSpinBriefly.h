#pragma once

// A waiter about to sleep on a condition first spins a little while for what
// it waits for: a hand-over between two running threads then costs neither
// side a system call (no sleep, no wake-up). The spin is short (a few
// microseconds) and skipped on a machine with one logical processor.
// ready is called repeatedly without any lock held; true ends the spin.
bool NoxSpinBrieflyAllowed();
void NoxCpuRelax();

template <typename Ready>
bool NoxSpinBriefly(Ready&& ready)
{
    if (!NoxSpinBrieflyAllowed())
        return false;
    constexpr int kSpins = 256;
    for (int spin = 0; spin < kSpins; ++spin) {
        if (ready())
            return true;
        NoxCpuRelax();
    }
    return ready();
}
