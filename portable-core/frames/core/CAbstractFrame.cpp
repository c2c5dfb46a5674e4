#include "portable-core/frames/core/CAbstractFrame.h"

#include <limits>
#include <utility>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/AppendValueText.h"
#include "portable-core/frames/core/CAbstractFrameGlobalCounts.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/core/FrameAliasAndMapLocks.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/time/NoxWallClock.h"

namespace {

constexpr int64_t kCompletionWaitNs = 20000000;
constexpr int32_t kFirstPixelFormat = 1;
constexpr int32_t kLastPixelFormat = 19;

const CAbstractFrameStorePtr& CheckedStore(const CAbstractFrameStorePtr& store)
{
    if (!store)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    return store;
}

// The traits' picture less its overscan margins, halved as the geometry
// halves it.
bool HasVisiblePicture(const CImageTraits& traits)
{
    double width = traits.mWidth - traits.mGeometry.mOverscan.mLeft - traits.mGeometry.mOverscan.mRight;
    double height = traits.mHeight - traits.mGeometry.mOverscan.mTop - traits.mGeometry.mOverscan.mBottom;
    if (traits.mGeometry.HalvesWidth())
        width /= 2;
    if (traits.mGeometry.HalvesHeight())
        height /= 2;
    return width > 0 && height > 0;
}

// Every plane's bytes, summed in 64 bits; -1 for a plane of negative size.
int64_t AllocationSize(const CImageTraits& traits)
{
    int64_t total = 0;
    for (int plane = 0; plane < GetPlaneCount(traits.mFormat.mPixelFormat); ++plane) {
        const int64_t size = traits.GetPlaneByteSize(plane);
        if (size < 0)
            return -1;
        total += size;
    }
    return total;
}

}  // namespace

CAbstractFrame::CAbstractFrame(const CAbstractFrameSpec& spec, const CAbstractFrameDevicePtr& device,
                               const CAbstractFrameLockedPtr& aliasingParent)
    : CRemoteVideoFrame(nullptr), mSpec(spec), mDevice(device), mAliasingParent(aliasingParent)
{
    if (!mDevice)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    Validate();
    if (dynamic_cast<CAbstractFrameStore*>(mDevice.get()))
        NoxThrowIfFailed(kNoxResultGenericFailure);
    CAbstractFrameGlobalCounts::CountFrameMade(mSpec.GetType());
}

CAbstractFrame::CAbstractFrame(const CAbstractFrameStorePtr& store, const CAbstractFrameLockedPtr& aliasingParent)
    : CRemoteVideoFrame(CheckedStore(store)), mSpec(store->GetSpec()), mDevice(store->GetDevice()),
      mAliasingParent(aliasingParent)
{
    if (!mDevice)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    Validate();
    CAbstractFrameGlobalCounts::CountFrameMade(mSpec.GetType());
}

CAbstractFrame::~CAbstractFrame()
{
    mDevice->ForgetFrame(this);
    CAbstractFrameGlobalCounts::CountFrameGone(mSpec.GetType());
    mLastUserDevice.reset();
    // The members go in reverse order: semaphores, the hold on the aliasing
    // parent (with wake-up), the device and the frame's buffer layout.
}

void CAbstractFrame::ReplaceSpec(const CAbstractFrameSpec& spec)
{
    CAbstractFrameGlobalCounts::CountFrameGone(mSpec.GetType());
    mSpec = spec;
    CAbstractFrameGlobalCounts::CountFrameMade(mSpec.GetType());
}

void CAbstractFrame::Validate()
{
    if (!mSpec.HasTraits())
        NoxThrowIfFailed(kNoxResultGenericFailure);
    const CImageTraits& traits = mSpec.GetTraits();
    if (!HasVisiblePicture(traits))
        NoxThrowIfFailed(kNoxResultGenericFailure);
    if (traits.mFormat.mPixelFormat < kFirstPixelFormat || traits.mFormat.mPixelFormat > kLastPixelFormat)
        NoxThrowIfFailed(kNoxResultGenericFailure);
    const int64_t size = AllocationSize(traits);
    if (size < 0 || size > std::numeric_limits<int32_t>::max())
        NoxThrowIfFailed(kNoxResultGenericFailure);
}

void CAbstractFrame::Release()
{
    using Holds = CAbstractFrameHoldCounter;
    std::atomic<int32_t>& refs = ReferenceCountWord();
    std::atomic<int32_t>& word = mAliasHolds.mCounter;
    int32_t r = refs.load();
    for (;;) {
        // Ours and possibly the frame's own are the last two: the frame's
        // goes too, at once when no alias hold is left (the swap takes it
        // over), else the last alias release is asked to drop it. Both are
        // decided on the alias word, so a last release racing with this one
        // either sees the request or leaves the free word for the swap.
        if (r == 2) {
            int32_t w = word.load();
            while (w & Holds::kOwnsReference) {
                if (Holds::ValueOf(w) == 0) {
                    if (word.compare_exchange_weak(w, 0)) {
                        if (refs.fetch_sub(2) == 2)
                            OnFinalRelease();
                        return;
                    }
                } else if ((w & Holds::kDropReference) || word.compare_exchange_weak(w, w | Holds::kDropReference)) {
                    if (refs.fetch_sub(1) == 1)
                        OnFinalRelease();
                    return;
                }
            }
        }
        // A swap rather than a subtraction, so that of two releases from 3
        // one sees 2 and takes the branch above.
        if (refs.compare_exchange_weak(r, r - 1)) {
            if (r == 1)
                OnFinalRelease();
            return;
        }
    }
}

AFResult CAbstractFrame::SetCompletionMarker(bool remember, const CAbstractAliasingPars& pars)
{
    if (!pars.mDevice)
        return 0;
    mDevice->SynchronizationBarrier(pars.mDevice, KTAVGetWallClockNs() + kCompletionWaitNs);
    if (remember)
        mLastUserDevice = pars.mDevice;
    return 0;
}

AFResult CAbstractFrame::WaitForCompletion(bool write, CAbstractAliasingPars&)
{
    if (!write || !mLastUserDevice)
        return 0;
    CAbstractFrameDevicePtr user = std::move(mLastUserDevice);
    user->SynchronizationBarrier(mDevice, KTAVGetWallClockNs() + kCompletionWaitNs);
    return 0;
}

bool CAbstractFrame::CanMapWithoutWaiting() const
{
    return false;
}

AFResult CAbstractFrame::SynchronizeWithAliasingParent(bool toParent)
{
    const CAbstractFramePtr& parent = mAliasingParent.GetFrame();
    if (!parent)
        return kNoxResultGenericFailure;
    const LXTimeStamp deadline = KTAVGetWallClockNs() + kCompletionWaitNs;
    if (toParent)
        return mDevice->SynchronizationBarrier(parent->GetDevice(), deadline);
    return parent->GetDevice()->SynchronizationBarrier(mDevice, deadline);
}

AFResult CAbstractFrame::GetPlaneLayout(CImageBufferSpec& out, void* base, int rowPitch)
{
    if (!mSpec.HasTraits())
        return kAFResultSpecMustIncludeTraits;
    static_cast<CImageTraits&>(out) = mSpec.GetTraits();
    for (uint8_t*& plane : out.mPlanes)
        plane = nullptr;
    if (rowPitch > 0) {
        const int32_t format = out.mFormat.mPixelFormat;
        const int bytesPerElement = GetBytesPerElement(format, 0);
        const int shift = GetHorizontalShift(format, 0);
        // The pitch must hold one row of the picture.
        if (bytesPerElement <= 0 ||
            rowPitch < static_cast<int64_t>(out.mWidth >> shift) * bytesPerElement)
            return kNoxResultGenericFailure;
        const int32_t width = (rowPitch / bytesPerElement) << shift;
        for (int32_t& allocWidth : out.mPlaneAllocWidth)
            allocWidth = width;
        if (out.mPlaneAllocHeight[0] == 0) {
            const int32_t height = out.GetEffectiveHeight();
            for (int32_t& allocHeight : out.mPlaneAllocHeight)
                allocHeight = height;
        }
    }
    return CImageBufferSpec::AssignAdjacentPlanes(out, static_cast<uint8_t*>(base), 0, 0, 0) ? 0
                                                                                            : kNoxResultGenericFailure;
}

void CAbstractFrame::Print(CLogText& text)
{
    text.Append("[Frame:");
    AppendValueText(text, static_cast<const CAbstractFrame*>(this));
    text.Append(" ");
    PrintFields(text);
    text.Append("]");
}

void CAbstractFrame::PrintFields(CLogText& text)
{
    text.Append("Spec:");
    mSpec.Print(text);
    text.Append(" Device:");
    AppendValueText(text, mDevice);
    const int32_t alias = GetAliasCounter();
    if (alias < 0)
        text.AppendFormat(32, " Write-aliased:%d", -alias);
    else if (alias > 0)
        text.AppendFormat(32, " Read-aliased:%d", alias);
    const int32_t map = GetMapCounter();
    if (map < 0)
        text.AppendFormat(32, " Write-mapped:%d", -map);
    else if (map > 0)
        text.AppendFormat(32, " Read-mapped:%d", map);
    if (const CAbstractFramePtr& parent = mAliasingParent.GetFrame()) {
        text.Append(" Aliasing:");
        parent->Print(text);
    }
}
