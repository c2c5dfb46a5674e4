#pragma once

#include <vector>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"

// Chains an ordered array of processing pull sockets behind one source: each
// element that accepts the current end of the chain becomes the new end, and
// the end is adapted to the array's own format. All reads go to that output.
class CPullChainedArray : public CSoundPullSocket {
public:
    // An array of empty slots; reads fail with kSocketStateError until a
    // source is attached (and an adapter could be made).
    CPullChainedArray(const CSoundTraits& format, int slotCount);
    ~CPullChainedArray() override;

    // False for a null source; otherwise the chain is rebuilt over it.
    bool SetUpstream(const CCountedPtr<CSoundPullSocket>& source) override;
    // Slot changes take effect at the next Rebuild or SetUpstream.
    void SetElement(int slot, const CCountedPtr<CSoundPullSocket>& element);
    void SetBypass(int slot, bool bypass);
    void Rebuild();
    // Non-empty slots; with activeOnly, bypassed slots do not count.
    int GetElementCount(bool activeOnly) const;

    const CCountedPtr<CSoundPullSocket>& GetLast() const { return mLast; }
    const CCountedPtr<CSoundPullSocket>& GetOutput() const { return mOutput; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    CCountedPtr<CSoundPullSocket> mSource;
    CCountedPtr<CSoundPullSocket> mOutput;
    CCountedPtr<CSoundPullSocket> mLast;
    std::vector<CCountedPtr<CSoundPullSocket>> mElements;
    std::vector<bool> mBypass;
};
