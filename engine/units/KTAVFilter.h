#pragma once

#include "engine/units/KTAVFilterCreationDescriptor.h"
#include "engine/units/KTAVFilterInterface.h"
#include "engine/units/KTAVUnit.h"

#include <cstdint>
#include <string>

// The base of every unit that is neither a source nor a sink. It carries the
// filter type (type 1, the processor, is started last and paused first) and
// the default pin modes: Threaded inputs (ThreadedBlocking with blocking
// input) and Passthrough outputs. A concrete filter calls Init or InitFilter
// with the modes it needs, does its own set-up and stores Paused.
class KTAVFilter : public KTAVUnit, public KTAVFilterInterface {
public:
    // A null map selects the filter map (the unit's; the base adds none).
    KTAVFilter(const std::string& friendlyName, const KVCMap* properties,
               const KTAVFilterCreationDescriptor& descriptor, int numInputPins, int numOutputPins);
    // Deinitialises a filter that is still initialised.
    ~KTAVFilter() override;

    KTAVResult Init() override;
    void Deinit() override;
    int32_t GetFilterType() const override;
    // Makes the pins with these modes; leaves the state.
    KTAVResult InitFilter(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode) override;

    bool GetBlockingInput() const { return mBlockingInput; }

    static const KVCMap* GetPropertyList();

private:
    const int32_t mFilterType;
    const bool mBlockingInput;
};
