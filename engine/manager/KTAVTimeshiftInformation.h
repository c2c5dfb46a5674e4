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

    static const KVCMap* GetPropertyList();

private:
    std::atomic<int64_t> mTimeshiftState{0};
};
