#include "platform/coremedia/CMFormatDescriptionObject.h"

bool CMFormatDescriptionObject::Equals(const CFObject& other) const
{
    const auto* description = dynamic_cast<const CMFormatDescriptionObject*>(&other);
    return description != nullptr && description->mCodec == mCodec &&
           description->mDimensions.width == mDimensions.width &&
           description->mDimensions.height == mDimensions.height &&
           description->mParameterSets == mParameterSets &&
           description->mNalUnitHeaderLength == mNalUnitHeaderLength;
}
