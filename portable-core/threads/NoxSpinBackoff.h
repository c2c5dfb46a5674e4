#pragma once

// Back-off for spin-lock waiters: spins briefly while another processor may
// release the lock, then yields, then sleeps. attempt counts from 0.
void SpinBackoff(int attempt);

enum class NoxSpinBackoffStep { Pause, Yield, Sleep };

// The step SpinBackoff takes for an attempt on a machine with the given
// number of logical processors.
NoxSpinBackoffStep NoxChooseSpinBackoffStep(int attempt, int logicalProcessors);
