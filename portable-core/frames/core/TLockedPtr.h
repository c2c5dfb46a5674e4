#pragma once

#include "portable-core/frames/core/CAbstractAliasingPars.h"
#include "portable-core/objects/CCountedPtr.h"

class CAbstractFrame;

template <class Ptr, class Pars, int Kind>
class TLockedPtr;

// A frame pointer that owns one alias hold of its frame, in the direction
// its write flag gives. A copy takes one more hold of the same kind while
// the frame shows one (else the copy is empty); destruction releases the
// hold with wake-up. The frame's alias holds share one reference to it,
// which the frame keeps (see CAbstractFrameHoldCounter), so the pointer
// takes and drops no reference of its own.
template <>
class TLockedPtr<CCountedPtr<CAbstractFrame>, CAbstractAliasingPars, 0> {
public:
    TLockedPtr() = default;
    TLockedPtr(const TLockedPtr& other);
    TLockedPtr(TLockedPtr&& other) noexcept;
    TLockedPtr& operator=(const TLockedPtr& other);
    TLockedPtr& operator=(TLockedPtr&& other) noexcept;
    ~TLockedPtr();

    // Releases the hold and drops the frame.
    void Reset();
    // Takes over a hold the caller has already added to the frame's counter;
    // the pointer it had, if any, is forgotten without a release.
    void Adopt(CAbstractFrame* frame, bool write);
    // Empties the pointer without a release: the caller takes the hold over.
    // The write flag stays.
    void DetachHold() { mFrame.detach(); }

    const CCountedPtr<CAbstractFrame>& GetFrame() const { return mFrame; }
    bool IsWrite() const { return mWrite; }
    void SetWrite(bool write) { mWrite = write; }
    explicit operator bool() const { return mFrame != nullptr; }

private:
    void CopyHold(const TLockedPtr& other);

    CCountedPtr<CAbstractFrame> mFrame;
    bool mWrite = false;
};

using CAbstractFrameLockedPtr = TLockedPtr<CCountedPtr<CAbstractFrame>, CAbstractAliasingPars, 0>;
