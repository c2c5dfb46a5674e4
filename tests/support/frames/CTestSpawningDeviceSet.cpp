/*
 * Provides device sets that make test devices for chosen frame types, and a ready chain of three
 * such sets. The override answers from the set's own list of types and keeps two counters. The
 * chain passes each set to the next as its parent, so the counters show which level made a device.
 */
#include "tests/support/frames/CTestSpawningDeviceSet.h"

#include <thread>
#include <utility>

#include "tests/support/frames/CTestFrameDevice.h"

CTestSpawningDeviceSet::CTestSpawningDeviceSet(const CCountedPtr<CAbstractFrameDeviceSet>& parent,
                                               bool newDevicesFromParentSet, std::set<CAbstractFrameType> makes)
    : CAbstractFrameDeviceSet(parent, newDevicesFromParentSet, nullptr), mMakes(std::move(makes))
{
}

CAbstractFrameDevicePtr CTestSpawningDeviceSet::AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec& spec, bool,
                                                                             bool, StAnyMutex&)
{
    // Counted before the type check, so a refused request raises mMakeAttempts but not
    // mDevicesMade.
    ++mMakeAttempts;
    if (mMakes.count(spec.GetType()) == 0)
        return nullptr;
    // A slow make widens the window in which racing callers could both make.
    std::this_thread::yield();
    ++mDevicesMade;
    return CAbstractFrameDevicePtr(new CTestFrameDevice(spec.GetType()));
}

// Members are initialised in declaration order, so each parent exists before its child is built.
CTestDeviceSetChain::CTestDeviceSetChain(bool middleFromParent, bool leafFromParent,
                                         std::set<CAbstractFrameType> rootMakes,
                                         std::set<CAbstractFrameType> middleMakes,
                                         std::set<CAbstractFrameType> leafMakes)
    : mRoot(new CTestSpawningDeviceSet(nullptr, false, std::move(rootMakes))),
      mMiddle(new CTestSpawningDeviceSet(mRoot, middleFromParent, std::move(middleMakes))),
      mLeaf(new CTestSpawningDeviceSet(mMiddle, leafFromParent, std::move(leafMakes)))
{
}

const CTestSpawningDeviceSetPtr& CTestDeviceSetChain::Level(int level) const
{
    // Values other than 0 and 1 give the leaf.
    return level == 0 ? mRoot : level == 1 ? mMiddle : mLeaf;
}
