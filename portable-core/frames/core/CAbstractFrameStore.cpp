/*
 * Pools frames of one spec for reuse; when asked for a new one, it gets it from the wrapped
 * device, within the pool limit. MakeFrame and MakeFrameForStore both go through AcquireFrame,
 * which runs Acquire and narrows the result to a frame. Acquire draws on the base pool and passes
 * over frames that the device still reports as pending. Both constructors fetch their logger
 * first, which doubles as the null check on their argument.
 */
#include "portable-core/frames/core/CAbstractFrameStore.h"

#include "portable-core/objects/TRegisteredDynCast.h"

#include <vector>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameDeviceSet.h"
#include "portable-core/logging/RelayLogging.h"

namespace {

constexpr int64_t kStoreRetireIntervalNs = 1000000;

const CRelayLoggerPtr& LoggerOf(const CCountedPtr<CAbstractFrameDevice>& device)
{
    if (!device)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    return device->GetLogger();
}

const CRelayLoggerPtr& LoggerOfSet(const CCountedPtr<CAbstractFrameDeviceSet>& deviceSet)
{
    if (!deviceSet)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    return deviceSet->GetLogger();
}

// The set is not checked for null here: LoggerOfSet has already thrown while the base was built,
// and bases are initialised before mDevice.
CCountedPtr<CAbstractFrameDevice> DeviceFromSet(const CCountedPtr<CAbstractFrameDeviceSet>& deviceSet,
                                                const CAbstractFrameSpec& spec)
{
    CCountedPtr<CAbstractFrameDevice> device = deviceSet->GetDeviceForSpec(spec, true, true);
    if (!device)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    return device;
}

}  // namespace

CAbstractFrameStore::CAbstractFrameStore(const CCountedPtr<CAbstractFrameDevice>& device,
                                         const CAbstractFrameSpec& spec, const char* name)
    : CAbstractFrameDevice(LoggerOf(device), kStoreRetireIntervalNs), mDevice(device), mSpec(spec),
      mName(name ? name : "Unnamed FrameStore")
{
}

CAbstractFrameStore::CAbstractFrameStore(const CAbstractFrameSpec& spec,
                                         const CCountedPtr<CAbstractFrameDeviceSet>& deviceSet, const char* name)
    : CAbstractFrameDevice(LoggerOfSet(deviceSet), kStoreRetireIntervalNs), mDevice(DeviceFromSet(deviceSet, spec)),
      mSpec(spec), mName(name ? name : "Unnamed FrameStore")
{
}

// The base CRemoteVideoFrameStore flushes in its destructor too, but bases are destroyed after
// members, when mDevice has already let go of its device.
CAbstractFrameStore::~CAbstractFrameStore()
{
    RelayLoggerPrintf(CAbstractFrameDevice::GetLogger(), "virtual CAbstractFrameStore::~CAbstractFrameStore()", 3,
                      "Pool <%s> - Destruct frames", mName.GetText());
    // The pooled frames go while their device is still held.
    Flush();
}

CRecycledCountedObjectPtr CAbstractFrameStore::Acquire(bool makeNew)
{
    CRecycledCountedObjectPtr result;
    std::vector<CAbstractFramePtr> setAside;
    for (;;) {
        result = CRemoteVideoFrameStore::Acquire(makeNew);
        // Nothing more to take: the answer is null even when pending frames were set aside.
        if (!result)
            break;
        CAbstractFrame* frame = dynamic_cast<CAbstractFrame*>(result.get());
        if (!frame)
            break;
        CAbstractFramePtr framePtr(frame);
        if (frame->GetDevice() != mDevice || !mDevice->IsFramePending(framePtr, 0))
            break;
        // Bounds the search: with a limit of 16, the seventeenth pending frame in a row is
        // returned although still pending; with 0 or less, the first one is. Testing before the
        // reserve also keeps a negative limit from becoming a huge size_t.
        if (static_cast<int32_t>(setAside.size()) >= mBusySkipLimit)
            break;
        if (setAside.empty())
            setAside.reserve(static_cast<size_t>(mBusySkipLimit));
        // The reference held here keeps the frame out of the pool, so the next round is not
        // offered the same one.
        setAside.push_back(std::move(framePtr));
        result.reset();
    }
    // Last set aside goes back first, so the first one is offered next.
    while (!setAside.empty())
        setAside.pop_back();
    return result;
}

CRecycledCountedObjectPtr CAbstractFrameStore::AttemptToMakeNewObject()
{
    // With a limit of 4, a fifth frame is refused while four are live; 0 makes none, and a
    // negative limit skips the test.
    if (mPoolSizeLimit >= 0 && GetLiveCount() >= mPoolSizeLimit) {
        RelayLoggerPrintf(GetGlobalRelayLogger(),
                          "virtual CRecycledCountedObjectPtr CAbstractFrameStore::AttemptToMakeNewObject()", 4,
                          "Pool <%s> - pool full, not returning new buffer - pool size %d", mName.GetText(),
                          GetLiveCount());
        return nullptr;
    }
    return CRecycledCountedObjectPtr(mDevice->MakeFrameForStore(CAbstractFrameStorePtr(this)));
}

CAbstractFrameType CAbstractFrameStore::GetType()
{
    return mSpec.GetType();
}

CCountedPtr<CAbstractAdapterID> CAbstractFrameStore::GetAdapterID()
{
    return mSpec.GetAdapterID();
}

CAbstractFramePtr CAbstractFrameStore::MakeFrame(const CAbstractFrameSpec& spec)
{
    // Equality, not Matches: a request that leaves open a field set in mSpec gets null.
    return spec.IsEqual(mSpec) ? AcquireFrame(true) : nullptr;
}

void CAbstractFrameStore::Print(CLogText& text)
{
    text.Append("[");
    PrintFields(text);
    text.Append("]");
}

NoxHash128State CAbstractFrameStore::GetHash()
{
    NoxHash128State state{{0, 0, 0, 0}, 0, 1};
    // Only the address is hashed, so two stores with equal specs still hash as different keys.
    HashPointer(state, static_cast<const void*>(this));
    return state;
}

bool CAbstractFrameStore::IsFramePending(const CAbstractFramePtr& frame, unsigned flags)
{
    return mDevice->IsFramePending(frame, flags);
}

CCountedPtr<CAbstractFrameDevice> CAbstractFrameStore::GetSelfPtr()
{
    return mDevice->GetSelfPtr();
}

CAbstractFramePtr CAbstractFrameStore::MakeFrameForStore(const CAbstractFrameStorePtr& store)
{
    // Another store gets null, so a store that wraps this one as its device obtains no new frames
    // from it this way.
    return store.get() == this ? AcquireFrame(true) : nullptr;
}

void CAbstractFrameStore::PrintFields(CLogText& text)
{
    CAbstractFrameDevice::PrintFields(text);
    text.Append(" Device:");
    if (mDevice)
        mDevice->Print(text);
    else
        text.Append("<null>");
    // A null name was replaced in the constructor, so the field is left out only for a name given
    // as empty text.
    if (!mName.IsEmpty()) {
        text.Append(" Name:");
        text.Append(mName.GetText(), mName.GetLength());
    }
    text.Append(" Spec:");
    mSpec.Print(text);
}

CAbstractFramePtr CAbstractFrameStore::AcquireFrame(bool makeNew)
{
    CRecycledCountedObjectPtr object = Acquire(makeNew);
    return CAbstractFramePtr(dynamic_cast<CAbstractFrame*>(object.get()));
}

namespace {

// Cross-module registrations of the class.
const TRegisteredDynCast<CAbstractFrameStore> sRegisteredDynCast;

}  // namespace
