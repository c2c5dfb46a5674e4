#pragma once

#include <cstdint>
#include <memory>

#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/threads/CLockFreeRingIndex.h"

// A logger that queues lines in a lock-free byte ring and relays them to a
// downstream logger when drained. Lines below the minimum level are not
// queued; a line that does not fit is lost.
class CForwardingLogger : public CRelayLogger {
public:
    // The ring size must be a power of two (else the int -1 is thrown). With
    // a mirror shift of 1 the buffer is twice the ring, so that a drained
    // range that wraps can be relayed in one piece.
    CForwardingLogger(const CCountedPtr<CRelayLogger>& downstream, int minimumLevel, int32_t ringSize,
                      int mirrorShift);
    ~CForwardingLogger() override;

    // The length when queued or skipped by level; 0 when the ring is full.
    int Relay(const char* origin, int level, const char* text, int length) override;
    void GetTarget(CCountedPtr<CRelayLogger>& out, int kind, const void* parameter) override;
    void Flush() override;
    int WriteData(const void* data, int length) override;
    int GetDataSocket(void** out, int direction) override;

    // Relays everything queued as one text at the minimum level; exceptions
    // from the downstream logger are ignored.
    void Drain();

protected:
    // Called after a line has been queued.
    virtual void OnQueued(int length);

private:
    void RelayDownstream(const unsigned char* bytes, int count);

    CLockFreeRingIndex mIndex;
    CCountedPtr<CRelayLogger> mDownstream;
    std::unique_ptr<unsigned char[]> mBuffer;
    int mMinimumLevel;
    int mMirrorShift;
};
