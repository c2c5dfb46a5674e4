#pragma once

#include "platform/coreaudio/CoreAudioTypes.h"

#include <memory>

// The description of an audio format: its stream description.
class CMAudioFormatDescription {
public:
    explicit CMAudioFormatDescription(const AudioStreamBasicDescription& description) : mDescription(description) {}

    const AudioStreamBasicDescription& GetStreamBasicDescription() const { return mDescription; }

private:
    AudioStreamBasicDescription mDescription;
};

using CMAudioFormatDescriptionRef = std::shared_ptr<const CMAudioFormatDescription>;
using CMFormatDescriptionRef = CMAudioFormatDescriptionRef;

// Null for a null description.
inline const AudioStreamBasicDescription* CMAudioFormatDescriptionGetStreamBasicDescription(
    const CMAudioFormatDescriptionRef& description)
{
    return description ? &description->GetStreamBasicDescription() : nullptr;
}
