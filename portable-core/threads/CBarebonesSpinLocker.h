#pragma once

// Scoped holder of a spin-lock word.
class CBarebonesSpinLocker {
public:
    // lockNow: acquire at once, waiting.
    CBarebonesSpinLocker(int* lock, bool lockNow);
    ~CBarebonesSpinLocker();

    CBarebonesSpinLocker(const CBarebonesSpinLocker&) = delete;
    CBarebonesSpinLocker& operator=(const CBarebonesSpinLocker&) = delete;

    // True at once when held; otherwise acquires (waiting or not).
    bool Lock(bool wait);
    // True when not held. When held, releases; false (still counted as held)
    // when the word was not held.
    bool Unlock();
    bool IsHeld() const { return mHeld; }

private:
    int* mLock;
    bool mHeld = false;
};
