#pragma once

#include <cstdint>
#include <string>

// The kinds a unit descriptor names.
enum KTAVUnitKind : int32_t {
    KTAVUnitKindPipeline = 0,
    KTAVUnitKindSource = 1,
    KTAVUnitKindSink = 2,
    KTAVUnitKindFilter = 3,
};

// The engine manager's description of one unit for listings: a plain value,
// copied field by field. An empty descriptor has empty texts, kind 0 and is
// not owned.
struct KTAVUnitDescriptor {
    std::string mName;
    int32_t mUnitKind = KTAVUnitKindPipeline;
    std::string mID;
    bool mIsOwned = false;
    std::string mOwnerName;
    std::string mOwnerID;
    // The unit's lookup name; empty unless the unit's creator set one.
    std::string mLookupName;

    bool operator==(const KTAVUnitDescriptor& other) const = default;
};
