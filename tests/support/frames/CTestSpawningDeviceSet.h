#pragma once

#include <atomic>
#include <set>

#include "portable-core/frames/core/CAbstractFrameDeviceSet.h"

// A device set that makes a CTestFrameDevice for a frame description whose frame type it
// was told it can make, counting what it makes. Children it makes are sets
// of this kind that make nothing.
class CTestSpawningDeviceSet : public CAbstractFrameDeviceSet {
public:
    CTestSpawningDeviceSet(const CCountedPtr<CAbstractFrameDeviceSet>& parent, bool newDevicesFromParentSet,
                           std::set<CAbstractFrameType> makes = {});

    CAbstractFrameDevicePtr AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec& spec, bool useParent, bool addNew,
                                                         StAnyMutex& lock) override;

    std::atomic<int> mDevicesMade{0};
    std::atomic<int> mMakeAttempts{0};

private:
    std::set<CAbstractFrameType> mMakes;
};

using CTestSpawningDeviceSetPtr = CCountedPtr<CTestSpawningDeviceSet>;

// Three sets chained root <- middle <- leaf. Each level makes devices of the
// types it is given; the two children take new devices from their parents
// when asked to.
struct CTestDeviceSetChain {
    CTestSpawningDeviceSetPtr mRoot;
    CTestSpawningDeviceSetPtr mMiddle;
    CTestSpawningDeviceSetPtr mLeaf;

    CTestDeviceSetChain(bool middleFromParent, bool leafFromParent, std::set<CAbstractFrameType> rootMakes,
                        std::set<CAbstractFrameType> middleMakes = {}, std::set<CAbstractFrameType> leafMakes = {});

    // 0 root, 1 middle, 2 leaf.
    const CTestSpawningDeviceSetPtr& Level(int level) const;
};
