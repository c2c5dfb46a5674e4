#pragma once

#include <cstdint>

// A condition used together with a spin lock: waiters poll for a pending
// signal in sleeps of at most 1 ms.
struct NoxSpinCondition {
    int waiters = 0;
    int pendingSignals = 0;
};

int NoxSpinConditionInit(NoxSpinCondition* condition);
int NoxSpinConditionInit(NoxSpinCondition& condition);
void NoxSpinConditionDestroy(NoxSpinCondition* condition);
void NoxSpinConditionDestroy(NoxSpinCondition& condition);

// Call with the spin lock held; it is held again on return. Waits at most
// *timeoutNs (0, negative or null: only takes a signal already pending).
// True when a signal was taken.
bool NoxSpinConditionWait(NoxSpinCondition& condition, int* lock, const int64_t* timeoutNs);
// Wakes one waiter; a signal with nobody left to take it is withdrawn.
void NoxSpinConditionSignal(NoxSpinCondition& condition);
// Wakes every current waiter.
void NoxSpinConditionBroadcast(NoxSpinCondition& condition);
