#pragma once

#include "engine/core/KTAVObject.h"

#include <atomic>
#include <cstdint>

// The engine manager's account of the timeshift buffer, observable as
// "TimeShift State" and through "Common Observer".
class KTAVTimeshiftInformation : public KTAVObject {
public:
    KTAVTimeshiftInformation();

    int64_t GetTimeShiftState() const;
    // Stores the state and, unless silent, tells the observers of
    // "TimeShift State".
    void SetTimeShiftState(int64_t state, bool silent);

    static const KVCMap* GetPropertyList();

private:
    std::atomic<int64_t> mTimeShiftState{0};
};
