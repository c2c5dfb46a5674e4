#include "portable-core/sockets/buffers/CPullChainedArray.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"

CPullChainedArray::CPullChainedArray(const CSoundTraits& format, int slotCount)
    : CSoundPullSocket(format)
{
    if (slotCount < 0)
        NoxThrowIfFailed(kSocketParameterError);
    mElements.resize(slotCount);
    mBypass.resize(slotCount, false);
}

CPullChainedArray::~CPullChainedArray()
{
    mBypass.clear();
    while (!mElements.empty())
        mElements.pop_back();
    mLast.reset();
    mOutput.reset();
    mSource.reset();
}

bool CPullChainedArray::SetUpstream(const CCountedPtr<CSoundPullSocket>& source)
{
    if (!source)
        return false;
    mSource = source;
    Rebuild();
    return true;
}

void CPullChainedArray::SetElement(int slot, const CCountedPtr<CSoundPullSocket>& element)
{
    if (slot < 0 || slot >= static_cast<int>(mElements.size()))
        NoxThrowIfFailed(kSocketParameterError);
    mElements[slot] = element;
}

void CPullChainedArray::SetBypass(int slot, bool bypass)
{
    if (slot < 0 || slot >= static_cast<int>(mBypass.size()))
        NoxThrowIfFailed(kSocketParameterError);
    mBypass[slot] = bypass;
}

void CPullChainedArray::Rebuild()
{
    CCountedPtr<CSoundPullSocket> current = mSource;
    if (current) {
        for (size_t slot = 0; slot < mElements.size(); ++slot) {
            const CCountedPtr<CSoundPullSocket>& element = mElements[slot];
            // Asked first whether it is the end of the chain: an element handed
            // itself as upstream would read itself forever.
            if (!mBypass[slot] && element && element.get() != current.get() && element->SetUpstream(current))
                current = element;
        }
    }
    mLast = current;
    mOutput = current ? current->CreateAdapter(*this, CResamplingQuality{}, 4096) : nullptr;
}

int CPullChainedArray::GetElementCount(bool activeOnly) const
{
    int count = 0;
    for (size_t slot = 0; slot < mElements.size(); ++slot)
        if (mElements[slot] && !(activeOnly && mBypass[slot]))
            ++count;
    return count;
}

Int64 CPullChainedArray::DoRead(const CSocketReadRequest& request)
{
    if (!mOutput) {
        request.SetResult(kSocketStateError, 0, false);
        return request.Finish();
    }
    return mOutput->Read(request);
}

Int64 CPullChainedArray::DoGetFrameCount() const
{
    return mOutput ? mOutput->GetFrameCount() : kSequential;
}
