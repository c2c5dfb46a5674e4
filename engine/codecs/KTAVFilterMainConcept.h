#pragma once

#include "engine/codecs/KTAVMainConceptHelper.h"
#include "engine/units/KTAVFilter.h"

// A filter backed by a decoder stream of the codec library: a plain filter
// that also carries the library's resource callback.
class KTAVFilterMainConcept : public KTAVFilter, public KTAVMainConceptHelper {
public:
    KTAVFilterMainConcept(const std::string& friendlyName, const KVCMap* properties,
                          const KTAVFilterCreationDescriptor& descriptor, int numInputPins, int numOutputPins);
    // Reports a unit still in a state, and deinitialises it.
    ~KTAVFilterMainConcept() override;
};
