/*
 * Holds a number as either an integer or a double, fixed at construction by the overload chosen,
 * and converts on reading. The value has no setter, so reads need no lock.
 */
#pragma once

#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFObject.h"

#include <cstdint>

// A Core Foundation number: an integer or a double.
class CFNumberObject : public CFObject {
public:
    explicit CFNumberObject(int64_t value) : mIsDouble(false), mInteger(value) {}
    explicit CFNumberObject(double value) : mIsDouble(true), mDouble(value) {}

    CFTypeID GetTypeID() const override { return CFNumberGetTypeID(); }
    bool Equals(const CFObject& other) const override;
    std::string Describe() const override;

    bool IsDouble() const { return mIsDouble; }
    // Drops the fraction toward zero: -2.7 reads as -2.
    int64_t GetInteger() const { return mIsDouble ? static_cast<int64_t>(mDouble) : mInteger; }
    double GetDouble() const { return mIsDouble ? mDouble : static_cast<double>(mInteger); }

private:
    // Tells which of the two fields holds the value; the other stays 0.
    bool mIsDouble;
    int64_t mInteger = 0;
    double mDouble = 0.0;
};
