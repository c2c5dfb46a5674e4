/*
 * Compares and prints numbers by the kind they hold.
 */
#include "platform/corefoundation/CFNumberObject.h"

#include <string>

bool CFNumberObject::Equals(const CFObject& other) const
{
    const auto* number = dynamic_cast<const CFNumberObject*>(&other);
    if (!number)
        return false;
    // Mixed kinds compare as doubles, so 3 equals 3.0; two integers compare exactly, even above
    // 2^53, where doubles would merge neighbours.
    if (mIsDouble || number->mIsDouble)
        return GetDouble() == number->GetDouble();
    return mInteger == number->mInteger;
}

std::string CFNumberObject::Describe() const
{
    return mIsDouble ? std::to_string(mDouble) : std::to_string(mInteger);
}
