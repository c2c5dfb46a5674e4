#pragma once

#include "engine/core/KTAVObject.h"

#include <atomic>
#include <cstdint>

// The engine manager's account of the timeshift buffer, observable as
// "TimeShift State" and through "Common Observer".
class KTAVTimeshiftInformation : public KTAVObject {
public:
    KTAVTimeshiftInformation();

    int64_t GetTimeshiftState() const;
    // Stores the state and, unless silent, tells the observers of
    // "TimeShift State".
    void SetTimeshiftState(int64_t state, bool silent);

    // A recording from the buffer: the engine time it started, the playback
    // position in the buffer then and its distance to live (microseconds).
    int64_t GetStartTime() const { return mStartTime.load(); }
    void SetStartTime(int64_t time) { mStartTime.store(time); }
    int64_t GetBufferPosition() const { return mBufferPosition.load(); }
    void SetBufferPosition(int64_t position) { mBufferPosition.store(position); }
    int64_t GetTimeshiftedPart() const { return mTimeshiftedPart.load(); }
    void SetTimeshiftedPart(int64_t part) { mTimeshiftedPart.store(part); }

    static const KVCMap* GetPropertyList();

private:
    std::atomic<int64_t> mTimeshiftState{0};
    std::atomic<int64_t> mStartTime{0};
    std::atomic<int64_t> mBufferPosition{0};
    std::atomic<int64_t> mTimeshiftedPart{0};
};
