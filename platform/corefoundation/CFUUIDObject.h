/*
 * Wraps sixteen UUID bytes, fixed at construction, as a CFObject.
 */
#pragma once

#include "platform/corefoundation/CFObject.h"
#include "platform/corefoundation/CFUUID.h"

// An immortal UUID value.
class CFUUIDObject : public CFObject {
public:
    // Immortal from birth, because the intern table keeps handing out the same pointer without
    // counting its users.
    explicit CFUUIDObject(const CFUUIDBytes& bytes) : mBytes(bytes) { MakeImmortal(); }

    CFTypeID GetTypeID() const override { return CFUUIDGetTypeID(); }
    bool Equals(const CFObject& other) const override;
    std::string Describe() const override;

    const CFUUIDBytes& GetBytes() const { return mBytes; }

private:
    const CFUUIDBytes mBytes;
};
