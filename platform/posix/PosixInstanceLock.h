#pragma once

#include <string>

// One holder at a time of a lock file, across processes: an advisory lock
// (flock) on the file, which the system drops with the holder's process, so
// that a holder that crashed never blocks the next one. The file is made
// when missing and never written.
class PosixInstanceLock {
public:
    enum class Result {
        Taken,
        // Another holder has it.
        HeldElsewhere,
        // The file cannot be opened or locked; Error() tells why.
        Failed,
    };

    PosixInstanceLock() = default;
    ~PosixInstanceLock() { Release(); }
    PosixInstanceLock(const PosixInstanceLock&) = delete;
    PosixInstanceLock& operator=(const PosixInstanceLock&) = delete;

    // Takes the lock on the file at path without waiting.
    Result Take(const std::string& path);
    void Release();
    // The errno of the last Failed.
    int Error() const { return mError; }

private:
    int mFD = -1;
    int mError = 0;
};
