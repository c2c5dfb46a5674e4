/*
 * Wraps a bool as a counted object, so that it can be stored wherever a CFTypeRef is expected.
 */
#pragma once

#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFObject.h"

// A Core Foundation boolean; only the two constants exist.
class CFBooleanObject : public CFObject {
public:
    // Must stay constexpr: the two constants are constinit and would not compile otherwise.
    constexpr explicit CFBooleanObject(bool value) : CFObject(true), mValue(value) {}

    CFTypeID GetTypeID() const override { return CFBooleanGetTypeID(); }
    std::string Describe() const override { return mValue ? "true" : "false"; }

    bool GetValue() const { return mValue; }

private:
    bool mValue;
};
