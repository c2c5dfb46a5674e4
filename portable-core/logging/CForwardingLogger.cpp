/*
 * Buffers log text as bare bytes in a ring: Relay reserves room, copies, commits and then calls
 * OnQueued, while Drain takes what is available, hands it downstream and commits the read. Level
 * and origin are not stored, so drained text goes out with an empty origin. The other calls bypass
 * the ring and go straight to the downstream logger, so Flush leaves queued bytes where they are.
 */
#include "portable-core/logging/CForwardingLogger.h"

#include <cstring>

CForwardingLogger::CForwardingLogger(const CCountedPtr<CRelayLogger>& downstream, int minimumLevel,
                                     int32_t ringSize, int mirrorShift)
    : mIndex(ringSize), mDownstream(downstream), mMinimumLevel(minimumLevel), mMirrorShift(mirrorShift ? 1 : 0)
{
    mBuffer.reset(new unsigned char[static_cast<size_t>(ringSize) << mMirrorShift]);
}

CForwardingLogger::~CForwardingLogger() = default;

int CForwardingLogger::Relay(const char*, int level, const char* text, int length)
{
    if (length <= 0 || level < mMinimumLevel)
        return length;
    const int32_t position = mIndex.ReserveWrite(length);
    if (position < 0)
        return 0;
    const int32_t ringSize = mIndex.Capacity();
    // In a ring of 1024 with position 1000 and length 100, 24 bytes go to the end and 76 to the
    // start.
    const int32_t first = length < ringSize - position ? length : ringSize - position;
    std::memcpy(mBuffer.get() + position, text, static_cast<size_t>(first));
    if (first < length)
        std::memcpy(mBuffer.get(), text + first, static_cast<size_t>(length - first));
    // Committed after both copies, so that a drain does not take bytes still being written.
    mIndex.CommitWrite(length);
    OnQueued(length);
    return length;
}

void CForwardingLogger::RelayDownstream(const unsigned char* bytes, int count)
{
    if (!mDownstream || count <= 0)
        return;
    // Swallowing here lets Drain reach CommitRead; otherwise the range would stay unread in the
    // ring.
    try {
        mDownstream->Relay("", mMinimumLevel, reinterpret_cast<const char*>(bytes), count);
    } catch (...) {
    }
}

void CForwardingLogger::Drain()
{
    const int32_t n = mIndex.Available();
    if (n <= 0)
        return;
    const int32_t position = mIndex.ReserveRead(n);
    if (position < 0)
        return;
    const int32_t ringSize = mIndex.Capacity();
    unsigned char* buffer = mBuffer.get();
    if (position + n > ringSize) {
        const int32_t wrapped = position + n - ringSize;
        if (mMirrorShift) {
            // With ring size 1024, position 1000 and n = 100, the 76 wrapped bytes are copied to
            // 1024 onwards, making 1000 to 1099 contiguous.
            std::memcpy(buffer + ringSize, buffer, static_cast<size_t>(wrapped));
            RelayDownstream(buffer + position, n);
        } else {
            // Without the mirror the text arrives in two calls, which may split a line.
            RelayDownstream(buffer + position, ringSize - position);
            RelayDownstream(buffer, wrapped);
        }
    } else {
        RelayDownstream(buffer + position, n);
    }
    // The downstream logger reads straight from the buffer, so the space is released only after
    // relaying.
    mIndex.CommitRead(n);
}

void CForwardingLogger::OnQueued(int) {}

void CForwardingLogger::GetTarget(CCountedPtr<CRelayLogger>& out, int kind, const void* parameter)
{
    if (mDownstream)
        mDownstream->GetTarget(out, kind, parameter);
    else
        CRelayLogger::GetTarget(out, kind, parameter);
}

void CForwardingLogger::Flush()
{
    if (mDownstream)
        mDownstream->Flush();
}

int CForwardingLogger::WriteData(const void* data, int length)
{
    return mDownstream ? mDownstream->WriteData(data, length) : CRelayLogger::WriteData(data, length);
}

int CForwardingLogger::GetDataSocket(void** out, int direction)
{
    return mDownstream ? mDownstream->GetDataSocket(out, direction) : CRelayLogger::GetDataSocket(out, direction);
}
