/*
 * Links static registration records into one list and searches it to tell whether a frame type can
 * be mapped.
 */
#include "portable-core/frames/core/CMappableFrameTypeRegistration.h"

namespace {

const CMappableFrameTypeRegistration*& Head()
{
    // A constant initialiser, so the head is ready before any registration's constructor runs,
    // whichever source file comes first.
    static const CMappableFrameTypeRegistration* head = nullptr;
    return head;
}

}  // namespace

CMappableFrameTypeRegistration::CMappableFrameTypeRegistration(const CAbstractFrameType& type,
                                                               const CAbstractFrameSubtype& subtype,
                                                               uint32_t mapModeBits)
    : mType(type), mSubtype(subtype), mMapModeBits(mapModeBits), mNext(Head())
{
    // Nothing unlinks a record, so it must live as long as the list is read.
    Head() = this;
}

const CMappableFrameTypeRegistration* CMappableFrameTypeRegistration::GetFirst()
{
    return Head();
}

bool IsMappableFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype, uint32_t mapModeBits)
{
    for (const CMappableFrameTypeRegistration* r = CMappableFrameTypeRegistration::GetFirst(); r; r = r->GetNext()) {
        const bool typeFits = r->mType == kFrameTypeAbstract || type == kFrameTypeAbstract || r->mType == type;
        const bool subtypeFits = r->mSubtype == kFrameSubtypeAny || subtype == kFrameSubtypeAny || r->mSubtype == subtype;
        // Asking for 0x1 fits a record with 0x3, asking for 0x4 does not; asking for 0 passes this
        // test on any record.
        if (typeFits && subtypeFits && (mapModeBits & r->mMapModeBits) == mapModeBits)
            return true;
    }
    return false;
}
