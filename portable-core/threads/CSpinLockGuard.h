#pragma once

// Scoped holder of a spin-lock word that spins until it holds it. A null word
// is never held.
class CSpinLockGuard {
public:
    CSpinLockGuard(int* lock, bool lockNow);
    ~CSpinLockGuard();

    CSpinLockGuard(const CSpinLockGuard&) = delete;
    CSpinLockGuard& operator=(const CSpinLockGuard&) = delete;

    bool IsHeld() const { return mHeld; }

private:
    int* mLock;
    bool mHeld = false;
};
