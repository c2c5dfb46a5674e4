#pragma once

#include <cstdint>

#include "portable-core/base/NoxHash.h"
#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/core/CAbstractFrameDevice.h"
#include "portable-core/frames/core/CAbstractFrameSpec.h"
#include "portable-core/frames/core/CRemoteVideoFrameStore.h"
#include "portable-core/text/CLogText.h"

// A recycling pool of frames of one frame description, made by one device. The last
// release of a frame puts it back; the next take gets it again. The store is
// a device too: it makes frames of its frame description and reports its frame description's type and
// adapter, with device state (mutexes, modules, markers) of its own. A take
// passes over frames still pending on the device while it may.
class CAbstractFrameDeviceSet;

class CAbstractFrameStore : public CRemoteVideoFrameStore, public CAbstractFrameDevice {
public:
    static constexpr int32_t kDefaultBusySkipLimit = 16;

    // Throws 0x80004003 for a null device; a null name is "Unnamed FrameStore".
    CAbstractFrameStore(const CCountedPtr<CAbstractFrameDevice>& device, const CAbstractFrameSpec& spec,
                        const char* name = nullptr);
    // Over the device the set finds, takes from a parent set or makes for
    // the frame description; throws 0x80004003 for a null set or when the set has none.
    CAbstractFrameStore(const CAbstractFrameSpec& spec, const CCountedPtr<CAbstractFrameDeviceSet>& deviceSet,
                        const char* name = nullptr);
    ~CAbstractFrameStore() override;

    CRecycledCountedObjectPtr Acquire(bool makeNew) override;
    CRecycledCountedObjectPtr AttemptToMakeNewObject() override;

    CAbstractFrameType GetType() override;
    CCountedPtr<CAbstractAdapterID> GetAdapterID() override;
    // A frame of the store for a frame description equal to the store's, else null.
    CAbstractFramePtr MakeFrame(const CAbstractFrameSpec& spec) override;
    void Print(CLogText& text) override;
    // Stores hash by identity.
    virtual NoxHash128State GetHash();
    bool IsFramePending(const CAbstractFramePtr& frame, unsigned flags) override;
    // The wrapped device, not the store.
    CCountedPtr<CAbstractFrameDevice> GetSelfPtr() override;
    CAbstractFramePtr MakeFrameForStore(const CAbstractFrameStorePtr& store) override;
    void PrintFields(CLogText& text) override;

    // Acquire, answering only frames.
    CAbstractFramePtr AcquireFrame(bool makeNew);

    const CCountedPtr<CAbstractFrameDevice>& GetDevice() const { return mDevice; }
    const CAbstractFrameSpec& GetSpec() const { return mSpec; }
    const CLogText& GetName() const { return mName; }
    int32_t GetPoolSizeLimit() const { return mPoolSizeLimit; }
    // Negative: no limit. The limit is soft: racing takes may pass it.
    void SetPoolSizeLimit(int32_t limit) { mPoolSizeLimit = limit; }
    int32_t GetBusySkipLimit() const { return mBusySkipLimit; }
    void SetBusySkipLimit(int32_t limit) { mBusySkipLimit = limit; }

private:
    CCountedPtr<CAbstractFrameDevice> mDevice;
    CAbstractFrameSpec mSpec;
    CLogText mName;
    int32_t mPoolSizeLimit = -1;
    int32_t mBusySkipLimit = kDefaultBusySkipLimit;
};
