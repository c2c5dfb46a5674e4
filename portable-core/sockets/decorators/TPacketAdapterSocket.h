#pragma once

#include <algorithm>

#include "portable-core/base/NoxResult.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketReadRequest.h"
#include "portable-core/sockets/decorators/FrameAddress.h"
#include "portable-core/sockets/decorators/TForwardSocketKind.h"
#include "portable-core/sound/CFrameBlock.h"

// A pull decorator over an inner socket that delivers its stream in packets
// of a fixed size: the inner socket is asked for one packet at a time, in
// order, and the reader gets the packet piecewise. An explicit read position
// does not seek; it renames the position from which entries are counted.
template <class Base>
class TPacketAdapterSocket : public Base {
public:
    using Inner = typename TForwardSocketKind<Base>::Inner;

    // The aux type that travels on to the packet reads.
    static constexpr CSocketRequest::AuxParType kPassedAuxParType = 5;

    // Throws kSocketParameterError for a packet size below 1 and
    // kNoxResultOutOfMemory when the packet buffer cannot be had.
    TPacketAdapterSocket(const CCountedPtr<Inner>& inner, const Int64& packetSize, const Int64& innerStart)
        : Base(inner), mInnerPosition(innerStart), mPacket(Checked(inner, packetSize), packetSize, false)
    {
    }
    ~TPacketAdapterSocket() override { mPacketSidebands.Clear(); }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override
    {
        CFramePointer out = request.mBuffer;
        if (request.mPosition != kSequential)
            mOuterPosition = request.mPosition;
        CSidebandList* caller = request.mSidebandList;
        if (caller)
            caller->Clear();
        Int64 total = 0;
        while (total < request.mRequested) {
            if (mPacketFill <= mPacketIndex && !FetchPacket(request))
                break;
            const Int64 k = std::min(mPacketFill - mPacketIndex, request.mRequested - total);
            if (k > 0) {
                if (out.mOps && out.mData)
                    out.mOps->Copy(out, FramesAfter(mPacket, mPacketIndex), k);
                CSidebandList taken;
                mPacketSidebands.TakeRangeAtCursor(taken, k, mPacketIndex);
                taken.Rescale(mOuterPosition - mPacketIndex, 1.0);
                if (caller)
                    caller->AppendAll(taken);
            }
            mOuterPosition += k;
            mPacketIndex += k;
            out = FramesAfter(out, k);
            total += k;
        }
        request.SetResult(0, total, false);
        return request.Finish();
    }

private:
    // Reads the next packet; false when the read failed (its frames, if any,
    // wait for the next read).
    bool FetchPacket(const CSocketReadRequest& request)
    {
        mPacketIndex = 0;
        mPacketFill = 0;
        mPacketSidebands.Clear();
        const bool passAux = request.mAuxParType == kPassedAuxParType;
        CSocketReadRequest packet(request, mInnerPosition, &mPacketSidebands, mPacket.mCount, mPacket,
                                  passAux ? kPassedAuxParType : 0, passAux ? request.mAuxPar : 0);
        mPacketFill = std::clamp<Int64>(Base::DoRead(packet), 0, mPacket.mCount);
        if (mInnerPosition != kSequential) {
            mPacketSidebands.Rescale(-mInnerPosition, 1.0);
            mInnerPosition += mPacketFill;
        }
        if (packet.mResult == kSocketPartial)
            return true;
        Int64 none = 0;
        return request.MergeResultFrom(packet, none, false) >= 0;
    }

    static const CDataTraits& Checked(const CCountedPtr<Inner>& inner, const Int64& packetSize)
    {
        if (!inner)
            NoxThrowResult(kNoxResultInvalidPointer);
        if (packetSize < 1)
            NoxThrowResult(kSocketParameterError);
        return *inner;
    }

    Int64 mInnerPosition;
    Int64 mOuterPosition = 0;
    CFrameBlock mPacket;
    CSidebandList mPacketSidebands;
    Int64 mPacketIndex = 0;
    Int64 mPacketFill = 0;
};

extern template class TPacketAdapterSocket<CDataForwardPullSocket>;
extern template class TPacketAdapterSocket<CSoundForwardPullSocket>;
