#pragma once

#include <atomic>
#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataSocket.h"

class CDataPumpSocket;
class CDataPushSocket;
class CSocketReadRequest;

// A socket that delivers frames when its consumer reads. Callers use the
// public operations; a concrete socket implements the Do operations.
class CDataPullSocket : public CDataSocket {
public:
    CDataPullSocket() = default;
    // A copy learns its own pass kind: its type need not be the original's.
    CDataPullSocket(const CDataPullSocket& other) : CCountedObject(other), CDataSocket(other) {}
    CDataPullSocket& operator=(const CDataPullSocket& other)
    {
        CDataSocket::operator=(other);
        return *this;
    }
    ~CDataPullSocket() override = default;

    // Empties the request's list in use, then reads.
    virtual Int64 Read(const CSocketReadRequest& request);
    virtual Int64 GetFrameCount() const;
    // A pump from this socket into the sink (which may be null); null when the
    // pump cannot be made (an incompatible sink, no memory).
    virtual CCountedPtr<CDataPumpSocket> CreatePump(const CCountedPtr<CDataPushSocket>& sink,
                                                    const Int64& blockSize, CDataSocket::Progress* progress,
                                                    bool zeroAfterWrite, const char* name);
    // Pumps into the sink through a new pump; without one the request fails
    // with kSocketStateError.
    virtual Int64 PumpTo(const CCountedPtr<CDataPushSocket>& sink, const CSocketRequest& request,
                         const Int64& sinkPosition, const Int64& blockSize, CDataSocket::Progress* progress,
                         bool zeroAfterWrite, const char* name);

protected:
    // Fails the request with kNoxResultNotImplemented.
    virtual Int64 DoRead(const CSocketReadRequest& request);
    // kSequential: the count is not known.
    virtual Int64 DoGetFrameCount() const;

    // How a live read passes this socket: a forward socket of exactly the
    // data or sound forward class (hooks that do nothing) hands it straight
    // to its inner socket. Learned from the dynamic type on first use and
    // kept, so walks past such sockets read no type information.
    enum class PassKind : uint8_t { kUnknown, kOwn, kBareDataForward, kBareSoundForward };
    PassKind GetPassKind() const
    {
        const auto kind = static_cast<PassKind>(mPassKind.load(std::memory_order_relaxed));
        return kind != PassKind::kUnknown ? kind : LearnPassKind();
    }

private:
    friend CDataPullSocket* SkipBareForwardSockets(CDataPullSocket* socket);

    PassKind LearnPassKind() const;

    mutable std::atomic<uint8_t> mPassKind{0};
};
