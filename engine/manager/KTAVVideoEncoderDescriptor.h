#pragma once

#include "engine/manager/KTAVUnitDescriptor.h"
#include "engine/settings/KTAVVideoEncoderConfiguration.h"

#include <cstdint>
#include <string>

// One entry of the engine manager's list of usable video encoders: the
// encoder probe's unit description, its encoder type (numbered as in
// KTAVVideoEncoderSelector), the GPU it runs on and what its check of a
// configuration returned. A plain value.
struct KTAVVideoEncoderDescriptor : public KTAVUnitDescriptor {
    KTAVVideoEncoderDescriptor() { mUnitKind = KTAVUnitKindFilter; }

    int32_t mFilterType = 5;
    std::string mEncoderName;
    int32_t mEncoderType = 0;
    // The probe's "GPU ID".
    int64_t mGPUID = -1;
    bool mAutomatic = false;
    int64_t mCapabilityFlags = 0;
    int64_t mCheckFlags = 0;
    KTAVVideoEncoderConfiguration mConfiguration;
};
