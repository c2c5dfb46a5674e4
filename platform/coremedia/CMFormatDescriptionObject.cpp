/*
 * Compares two format descriptions by value, with the audio stream description as an optional part
 * that has to be present or absent on both sides.
 */
#include "platform/coremedia/CMFormatDescriptionObject.h"

namespace {

bool SameAudio(const AudioStreamBasicDescription* a, const AudioStreamBasicDescription* b)
{
    // Two video descriptions both give null here and match; audio against video gives one null and
    // differs.
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->mSampleRate == b->mSampleRate && a->mFormatID == b->mFormatID && a->mFormatFlags == b->mFormatFlags &&
           a->mBytesPerPacket == b->mBytesPerPacket && a->mFramesPerPacket == b->mFramesPerPacket &&
           a->mBytesPerFrame == b->mBytesPerFrame && a->mChannelsPerFrame == b->mChannelsPerFrame &&
           a->mBitsPerChannel == b->mBitsPerChannel;
}

} // namespace

bool CMFormatDescriptionObject::Equals(const CFObject& other) const
{
    // An object of another type casts to null and so compares unequal.
    const auto* description = dynamic_cast<const CMFormatDescriptionObject*>(&other);
    return description != nullptr && description->mCodec == mCodec &&
           description->mDimensions.width == mDimensions.width &&
           description->mDimensions.height == mDimensions.height &&
           description->mParameterSets == mParameterSets &&
           description->mNalUnitHeaderLength == mNalUnitHeaderLength &&
           SameAudio(description->GetStreamBasicDescription(), GetStreamBasicDescription());
}
