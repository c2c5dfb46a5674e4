#pragma once

#include <cstdint>
#include <memory>

// A weighted running average of levels over slots of 1/32 second: a ring of
// completed slots and the slot being filled. Weights are in slot units.
class CLevelAverage {
public:
    // A ring of `capacity` slots; 0 slots keeps only the latest level.
    explicit CLevelAverage(int32_t capacity);

    // Adds a level with its weight; each completed slot enters the ring and
    // the excess weight starts the next slot.
    void Push(double weight, double value);
    // The weighted mean of the completed slots and the partial one; 0 before
    // anything was pushed.
    double GetValue() const;
    // Slots' worth of weight held (completed slots plus the partial weight).
    double GetCoveredSlots() const { return mFilled + mPartialWeight; }

    int32_t GetCapacity() const { return mCapacity; }
    int32_t GetFilled() const { return mFilled; }

private:
    double mPartial = 0.0;
    double mPartialWeight = 0.0;
    double mSlotWeight = 1.0;
    std::unique_ptr<double[]> mSlots;
    int32_t mNext = 0;
    int32_t mFilled = 0;
    int32_t mCapacity;
};
