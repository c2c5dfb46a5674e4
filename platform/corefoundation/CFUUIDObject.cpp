/*
 * Compares UUID objects by their bytes and formats them as text.
 */
#include "platform/corefoundation/CFUUIDObject.h"

#include <cstdio>

bool CFUUIDObject::Equals(const CFObject& other) const
{
    const auto* uuid = dynamic_cast<const CFUUIDObject*>(&other);
    return uuid != nullptr && CFUUIDBytesEqual(mBytes, uuid->mBytes);
}

std::string CFUUIDObject::Describe() const
{
    const uint8_t* b = mBytes.byte;
    // 32 hex digits, 4 hyphens and the terminator need 37 bytes, so the text is not cut off.
    char text[40];
    snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
             b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}
