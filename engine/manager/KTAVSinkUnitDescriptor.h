#pragma once

#include "engine/manager/KTAVUnitDescriptor.h"

#include <cstdint>
#include <string>

// A registered sink in the manager's listings: its unit description, sink
// type, the full path of a recorder sink's recording (else empty) and its
// output flag. A plain value.
struct KTAVSinkUnitDescriptor : public KTAVUnitDescriptor {
    int32_t mSinkType = 0;
    std::string mRecordingPath;
    bool mOutputFlag = false;

    bool operator==(const KTAVSinkUnitDescriptor& other) const = default;
};
