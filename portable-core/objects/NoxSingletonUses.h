#pragma once

#include <atomic>
#include <cstdint>

// The state word of a singleton's storage, which is both its construction
// lock and its reference count: 0 empty, 1 locked while the object is built
// or destroyed, n >= 2 the object exists with n - 1 references.
constexpr uint32_t kSingletonEmpty = 0;
constexpr uint32_t kSingletonLocked = 1;
constexpr uint32_t kSingletonOneReference = 2;

// Adds one use and returns the state found before. Waits in 10 us sleeps
// while the word is locked. From 0 the caller now holds the lock (state 1).
uint32_t NoxSingletonAddUse(std::atomic<uint32_t>& state);

// Drops one use. When it was the last reference the state is left locked and
// the call returns true: the caller destroys the object in place and then
// calls NoxSingletonFinishDestroy.
bool NoxSingletonDropUse(std::atomic<uint32_t>& state);

// Unlocks an empty storage after a destruction or a failed construction.
void NoxSingletonFinishDestroy(std::atomic<uint32_t>& state);

// Publishes a just-constructed object with one reference (the lock's).
void NoxSingletonPublish(std::atomic<uint32_t>& state);
