#pragma once

#include <cstdint>

#include "portable-core/frames/core/CAbstractFrameSubtype.h"
#include "portable-core/frames/core/CAbstractFrameType.h"

// A static record saying that frames of a type and subtype can be mapped into
// CPU memory with the map-mode bits; made by static initialisers, newest
// first in one process-wide list that is read without lock afterwards.
class CMappableFrameTypeRegistration {
public:
    CMappableFrameTypeRegistration(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype,
                                   uint32_t mapModeBits);
    CMappableFrameTypeRegistration(const CMappableFrameTypeRegistration&) = delete;
    CMappableFrameTypeRegistration& operator=(const CMappableFrameTypeRegistration&) = delete;

    static const CMappableFrameTypeRegistration* GetFirst();
    const CMappableFrameTypeRegistration* GetNext() const { return mNext; }

    CAbstractFrameType mType;
    CAbstractFrameSubtype mSubtype;
    uint32_t mMapModeBits;

private:
    const CMappableFrameTypeRegistration* mNext;
};

// Type 1 on either side fits any type, subtype 0 any subtype; the asked bits
// must be a subset of the registered ones.
bool IsMappableFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype, uint32_t mapModeBits);
