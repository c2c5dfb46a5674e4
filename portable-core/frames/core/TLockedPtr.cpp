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
    int32_t word = counter.load();
    while (CAbstractFrameHoldCounter::ValueOf(word) * sign >= 2) {
        if (counter.compare_exchange_weak(word, word + sign * CAbstractFrameHoldCounter::kStep)) {
            Adopt(frame, mWrite);
            return;
        }
    }
}

void LockedPtr::Reset()
{
    CAbstractFrame* frame = mFrame.get();
    if (!frame)
        return;
    // Emptied first: the release may drop the frame's last reference.
    Adopt(nullptr, mWrite);
    CAbstractAliasingPars pars;
    ReleaseFrameAliasHoldAndWake(frame, mWrite, pars);
}

void LockedPtr::Adopt(CAbstractFrame* frame, bool write)
{
    mFrame.detach();
    mFrame = CCountedPtr<CAbstractFrame>::Adopt(frame);
    mWrite = write;
}
