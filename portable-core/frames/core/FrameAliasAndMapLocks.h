#pragma once

#include <cstdint>

#include "portable-core/frames/core/AFResult.h"
#include "portable-core/frames/core/CAbstractAliasingPars.h"
#include "portable-core/frames/core/CAbstractFrameMapMode.h"
#include "portable-core/frames/core/CAbstractFrameMappedLock.h"
#include "portable-core/frames/core/TLockedPtr.h"
#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/text/CLogText.h"
#include "portable-core/time/NoxRelativeTimeout.h"

class CAbstractFrame;

// Each frame has two counters with one protocol: any number of shared holds
// or exclusive ones, never both. The first hold runs the frame's first-hold
// hook while the counter shows the transition value; the last release runs
// the matching release hook. Alias hooks: SetCompletionMarker and
// WaitForCompletion; map hooks: DoMap and DoUnmap.

struct CAbstractFrameAliasRequest {
    CCountedPtr<CAbstractFrame> mFrame;
    CAbstractAliasingPars mPars;
};

// A map request carries an alias hold of its frame; the first map holder's
// DoMap fills the buffer.
struct CAbstractFrameMapRequest {
    CAbstractFrameLockedPtr mLocked;
    CAbstractFrameMapMode mMode = kFrameMapModeAny;
    CImageBufferSpec mBuffer;
};

// One attempt, no waiting: 0, 0x8BFB0001 busy, 0x8BFB0002 (exclusive shared
// request on a shared frame), 0x8BFB0003 no frame, or the hook's failure.
AFResult TryLockFrameForAliasing(CAbstractFrameLockedPtr& out, bool write, const CAbstractFrameAliasRequest& request,
                                 bool exclusive);
// Retries while busy, waiting on the counter's semaphore; the whole wait is
// bounded by the time-out (0x8BFB0004 when it runs out, 0x8BFB0001 for a
// time-out of 0).
AFResult WaitAndLockFrameForAliasing(CAbstractFrameLockedPtr& out, bool write,
                                     const CAbstractFrameAliasRequest& request, bool exclusive,
                                     const NoxRelativeTimeout& timeout);
void LockFrameForAliasing(CAbstractFrameLockedPtr& out, bool write, int32_t* code,
                          const CAbstractFrameAliasRequest& request, bool exclusive,
                          const NoxRelativeTimeout& timeout);

// The same for a frame the caller holds a reference to, without a request.
void LockFrameForAliasing(CAbstractFrameLockedPtr& out, bool write, int32_t* code, CAbstractFrame* frame,
                          const CAbstractAliasingPars& pars, bool exclusive, const NoxRelativeTimeout& timeout);

AFResult TryLockFrameForMapping(CAbstractFrameMappedLock& out, bool write, CAbstractFrameMapRequest& request,
                                bool exclusive);
AFResult WaitAndLockFrameForMapping(CAbstractFrameMappedLock& out, bool write, CAbstractFrameMapRequest& request,
                                    bool exclusive, const NoxRelativeTimeout& timeout);
void LockFrameForMapping(CAbstractFrameMappedLock& out, bool write, int32_t* code, CAbstractFrameMapRequest& request,
                         bool exclusive, const NoxRelativeTimeout& timeout);
// Map's own mapping of a fresh mapped lock, write and exclusive on top of
// the write alias hold in locked: DoMap fills out's buffer, and on success
// out takes locked's hold over instead of a copy of it.
void LockFrameForMappingTakingHold(CAbstractFrameMappedLock& out, int32_t* code, CAbstractFrameLockedPtr& locked,
                                   const CAbstractFrameMapMode& mode, const NoxRelativeTimeout& timeout);

// Release one hold; true when it was the last one (its release hook ran).
// A hook that throws leaves the counter free and the exception passes on.
// An alias release may drop the frame's last reference (the one its alias
// holds share): the frame may be gone afterwards unless the caller holds a
// reference of its own.
bool ReleaseFrameAliasHold(CAbstractFrame* frame, bool write, CAbstractAliasingPars& pars);
bool ReleaseFrameAliasHold(const CAbstractFrameLockedPtr& locked, bool write, CAbstractAliasingPars& pars);
bool ReleaseFrameMapHold(const CAbstractFrameLockedPtr& locked, bool write);
// The same, then one wake-up when the hold was the last and threads wait.
void ReleaseFrameAliasHoldAndWake(const CAbstractFrameLockedPtr& locked, bool write, CAbstractAliasingPars& pars);
void ReleaseFrameAliasHoldAndWake(CAbstractFrame* frame, bool write, CAbstractAliasingPars& pars);
void ReleaseFrameMapHoldAndWake(const CAbstractFrameLockedPtr& locked, bool write);
// Drops the map hold, then the alias hold and the frame; lets nothing out.
void ReleaseMappedFrameHolds(CAbstractFrameMappedLock& lock);
// What a locked pointer's destruction does; ends the process on an exception.
void ReleaseLockedFrame(CAbstractFrameLockedPtr& locked);

// "<Infinite>", "<Instantaneous>", whole milliseconds rounded up with "ms",
// or "<Expired>" for a value too large to round.
void AppendRelativeTimeout(CLogText& text, const NoxRelativeTimeout& timeout);
