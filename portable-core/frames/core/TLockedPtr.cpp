#include "portable-core/frames/core/TLockedPtr.h"

#include <utility>

#include "portable-core/frames/core/CAbstractFrame.h"
#include "portable-core/frames/core/FrameAliasAndMapLocks.h"

using LockedPtr = TLockedPtr<CCountedPtr<CAbstractFrame>, CAbstractAliasingPars, 0>;

LockedPtr::TLockedPtr(const TLockedPtr& other)
{
    CopyHold(other);
}

LockedPtr::TLockedPtr(TLockedPtr&& other) noexcept : mFrame(std::move(other.mFrame)), mWrite(other.mWrite)
{
    other.mWrite = false;
}

LockedPtr& LockedPtr::operator=(const TLockedPtr& other)
{
    if (this != &other) {
        ReleaseLockedFrame(*this);
        CopyHold(other);
    }
    return *this;
}

LockedPtr& LockedPtr::operator=(TLockedPtr&& other) noexcept
{
    if (this != &other) {
        ReleaseLockedFrame(*this);
        mFrame = std::move(other.mFrame);
        mWrite = other.mWrite;
        other.mWrite = false;
    }
    return *this;
}

LockedPtr::~TLockedPtr()
{
    if (mFrame)
        ReleaseLockedFrame(*this);
}

void LockedPtr::CopyHold(const TLockedPtr& other)
{
    mWrite = other.mWrite;
    CAbstractFrame* frame = other.mFrame.get();
    if (!frame)
        return;
    // One more hold of the same kind, while the frame shows one; a counter
    // that moves meanwhile is read again.
    std::atomic<int32_t>& counter = frame->GetAliasHolds().mCounter;
    const int32_t sign = other.mWrite ? -1 : 1;
    int32_t value = counter.load();
    while (value * sign >= 2) {
        if (counter.compare_exchange_weak(value, value + sign)) {
            mFrame = other.mFrame;
            return;
        }
    }
}

void LockedPtr::Reset()
{
    if (!mFrame)
        return;
    CAbstractAliasingPars pars;
    ReleaseFrameAliasHoldAndWake(*this, mWrite, pars);
    pars.mDevice.reset();
    mFrame.reset();
}

void LockedPtr::Adopt(CCountedPtr<CAbstractFrame> frame, bool write)
{
    mFrame = std::move(frame);
    mWrite = write;
}
