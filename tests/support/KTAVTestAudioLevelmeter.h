#pragma once

#include "tests/support/KTAVTestUnits.h"

// A stand-in for the audio level meter (filter type 10): one passthrough
// input pin that records the blocks written to it, and no output pin.
class KTAVTestAudioLevelmeter : public KTAVTestFilter {
public:
    explicit KTAVTestAudioLevelmeter(const KTAVFilterCreationDescriptor& descriptor);
};
