#pragma once

#include "engine/core/KTAVObject.h"

#include <cstdint>
#include <mutex>
#include <string>

// The timeshift's state: 0 none, 1 a recording without timeshift playback, 2
// the timeshift runs, 3 a recording from the buffer beside it.
using KTAVTimeshiftState = int64_t;

// The engine manager's account of the timeshift: its file, a recording
// started from its buffer, and its state, observable as "TimeShift State"
// and through "Common Observer". The fields are read and written under a mutex of its own;
// observers are told outside it, on the thread that changes the state.
class KTAVTimeshiftInformation : public KTAVObject {
public:
    KTAVTimeshiftInformation();

    KTAVTimeshiftState GetTimeshiftState() const;
    // Stores the state and, unless silent, tells the observers of
    // "TimeShift State".
    void SetTimeshiftState(KTAVTimeshiftState state, bool silent);
    // Both paths empty, start time and position -1, offset and state 0;
    // "TimeShift State" observers hear 0.
    void Clear();

    std::string GetTimeshiftFilePath() const;
    void SetTimeshiftFilePath(const std::string& path);
    std::string GetBufferRecordingPath() const;
    void SetBufferRecordingPath(const std::string& path);
    // A recording from the buffer: the engine time it started (-1 none), the
    // playback position in the buffer then (-1 none) and its distance to
    // live (microseconds).
    int64_t GetStartTime() const;
    void SetStartTime(int64_t time);
    int64_t GetBufferPosition() const;
    void SetBufferPosition(int64_t position);
    int64_t GetTimeshiftedPart() const;
    void SetTimeshiftedPart(int64_t part);

    static const KVCMap* GetPropertyList();

private:
    void NotifyState(KTAVTimeshiftState state);

    mutable std::mutex mMutex;
    std::string mTimeshiftFilePath;
    std::string mBufferRecordingPath;
    int64_t mStartTime = -1;
    int64_t mBufferPosition = -1;
    int64_t mTimeshiftedPart = 0;
    KTAVTimeshiftState mTimeshiftState = 0;
};
