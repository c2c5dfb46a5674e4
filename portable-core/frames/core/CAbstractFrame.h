#pragma once

#include <atomic>
#include <cstdint>

#include "portable-core/frames/core/AFResult.h"
#include "portable-core/frames/core/CAbstractAliasingPars.h"
#include "portable-core/frames/core/CAbstractFrameDevice.h"
#include "portable-core/frames/core/CAbstractFrameHoldCounter.h"
#include "portable-core/frames/core/CAbstractFrameMapMode.h"
#include "portable-core/frames/core/CAbstractFrameMappedLock.h"
#include "portable-core/frames/core/CAbstractFrameSpec.h"
#include "portable-core/frames/core/CRemoteVideoFrame.h"
#include "portable-core/frames/core/TLockedPtr.h"
#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/text/CLogText.h"
#include "portable-core/time/NoxRelativeTimeout.h"

class CAbstractFrameStore;

// The base of every frame: a picture held by one device, described by its
// frame description, possibly a view onto another frame's content (its aliasing parent),
// with the two hold counters through which it is aliased and mapped. The
// frame description is validated at construction and live frames are counted per type.
// A backend provides DoMap and DoUnmap.
class CAbstractFrame : public CRemoteVideoFrame {
public:
    // A frame of no store. Throws 0x80004003 for a null device, 0x80004005
    // for a damaged frame description or a frame store given as the device.
    CAbstractFrame(const CAbstractFrameSpec& spec, const CAbstractFrameDevicePtr& device,
                   const CAbstractFrameLockedPtr& aliasingParent);
    // A pooled frame with the store's frame description and device. Throws 0x80004003 for
    // a null store, 0x80004005 for a damaged frame description.
    CAbstractFrame(const CCountedPtr<CAbstractFrameStore>& store, const CAbstractFrameLockedPtr& aliasingParent);
    ~CAbstractFrame() override;

    // An alias hold; write holds are always exclusive.
    virtual CAbstractFrameLockedPtr LockForAliasing(bool write, const NoxRelativeTimeout& timeout,
                                                    const CAbstractAliasingPars& pars, bool exclusive,
                                                    AFResult* result);
    // An exclusive alias hold and an exclusive map hold with the mapped
    // planes; an empty lock and the code in result on failure.
    virtual CAbstractFrameMappedLock Map(const CAbstractFrameMapMode& mode, const NoxRelativeTimeout& timeout,
                                         AFResult* result);
    virtual AFResult SynchronizeWithAliasingParent(bool toParent);
    // "[Frame:" pointer " " PrintFields "]".
    virtual void Print(CLogText& text);
    // "Spec:" spec, " Device:" device, the alias and map counts when held,
    // and " Aliasing:" with the parent's print when there is one.
    void PrintFields(CLogText& text);
    // The frame's planes one after another from base; a positive row pitch
    // sets the rows' length. 0x8BF50001 without traits, 0x80004005 for a
    // pitch shorter than a picture row or planes that cannot be laid out.
    virtual AFResult GetPlaneLayout(CImageBufferSpec& out, void* base, int rowPitch);
    // First-hold hook of the alias counter.
    virtual AFResult SetCompletionMarker(bool remember, const CAbstractAliasingPars& pars);
    // Last-release hook of the alias counter.
    virtual AFResult WaitForCompletion(bool write, CAbstractAliasingPars& pars);
    // First-hold and last-release hooks of the map counter.
    virtual AFResult DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode& mode) = 0;
    virtual AFResult DoUnmap() = 0;
    // Whether DoMap honours kFrameMapModeNoWait: with it, DoMap takes nothing
    // it would have to wait for and fails at once instead. The base answers
    // false (a frame that cannot tell).
    virtual bool CanMapWithoutWaiting() const;

    const CAbstractFrameSpec& GetSpec() const { return mSpec; }
    const CAbstractFrameDevicePtr& GetDevice() const { return mDevice; }
    const CAbstractFrameLockedPtr& GetAliasingParent() const { return mAliasingParent; }
    CAbstractFrameHoldCounter& GetAliasHolds() { return mAliasHolds; }
    CAbstractFrameHoldCounter& GetMapHolds() { return mMapHolds; }
    int32_t GetAliasCounter() const { return CAbstractFrameHoldCounter::ValueOf(mAliasHolds.mCounter.load()); }
    int32_t GetMapCounter() const { return CAbstractFrameHoldCounter::ValueOf(mMapHolds.mCounter.load()); }

    // The frame's own reference for its alias holds goes with the last
    // other reference: at once when no alias hold is left, else with the
    // last alias release.
    void Release() override;

    // Whether the alias hooks would do nothing for this first hold or last
    // release: the base hooks act only for a device in the pars or, on a
    // write release, for a remembered last user device. A holder reads them
    // while it owns its hold, so the hooks cannot change them meanwhile.
    bool IsFirstAliasHookIdle(const CAbstractAliasingPars& pars) const
    {
        return !mOwnAliasHooks && !pars.mDevice;
    }
    bool IsLastAliasHookIdle(bool write) const { return !mOwnAliasHooks && (!write || !mLastUserDevice); }

protected:
    // A class that overrides SetCompletionMarker or WaitForCompletion calls
    // this in its constructor, so that its hooks run for every first hold
    // and last release; otherwise holds whose base hooks would do nothing
    // skip them and the transition value.
    void DeclareOwnAliasHooks() { mOwnAliasHooks = true; }

    // Takes another frame description (a frame assignment); the per-type live counts move
    // with the type.
    void ReplaceSpec(const CAbstractFrameSpec& spec);

private:
    void Validate();

    CAbstractFrameSpec mSpec;
    CAbstractFrameDevicePtr mDevice;
    CAbstractFrameLockedPtr mAliasingParent;
    CAbstractFrameHoldCounter mAliasHolds;
    CAbstractFrameHoldCounter mMapHolds;
    CAbstractFrameDevicePtr mLastUserDevice;
    bool mOwnAliasHooks = false;
};

using CAbstractFramePtr = CCountedPtr<CAbstractFrame>;
