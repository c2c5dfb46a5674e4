#pragma once

#include "engine/units/KTAVSourceCreationDescriptor.h"
#include "engine/units/KTAVUnit.h"

#include <cstdint>
#include <string>

// The base of every unit that brings media into a pipeline: output pins, no
// input pins. So far it carries its creation descriptor, which is all the
// unit graph needs to tell sources apart (they start first and pause last).
class KTAVSource : public KTAVUnit {
public:
    // A null map selects the source map (the unit's, for now).
    KTAVSource(const std::string& friendlyName, const KVCMap* properties,
               const KTAVSourceCreationDescriptor& descriptor, int numOutputPins);
    ~KTAVSource() override;

    int32_t GetSourceType() const { return mDescriptor.sourceType; }
    int32_t GetUsageType() const { return mDescriptor.usageType; }
    const KTAVSourceCreationDescriptor& GetDescriptor() const { return mDescriptor; }

    static const KVCMap* GetPropertyList();

private:
    const KTAVSourceCreationDescriptor mDescriptor;
};
