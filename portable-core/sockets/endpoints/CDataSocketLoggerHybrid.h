#pragma once

#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/sockets/core/CDataPullSocket.h"
#include "portable-core/sockets/core/CDataPushSocket.h"

// A relay logger that is also a pull and a push socket: log lines become
// bytes written through the push face, bytes written to the push face become
// log lines. Abstract: by itself it would relay its own writes into itself,
// so only CSocketLogger and CDataLoggerSocket are made.
class CDataSocketLoggerHybrid : public CRelayLogger, public CDataPullSocket, public CDataPushSocket {
public:
    struct Settings {
        int mMinLevel = 0;         // lines below are dropped
        int mMaxLevel = 5;         // lines above are dropped
        int mDataLevel = 3;        // level of written data below the binary threshold
        int mBinaryThreshold = -1; // written data of at least this many bytes goes at level 1; < 0: never
        int mLineFlags = 3;        // 1: origin and ": "; 2: the level's text
        const char* mName = nullptr;  // borrowed, may be null
    };

    enum : int { kLineOrigin = 1, kLineLevel = 2 };

    ~CDataSocketLoggerHybrid() override = 0;

    // Flush() is the logger's, Flush(bool) the push face's.
    using CRelayLogger::Flush;
    using CDataPushSocket::Flush;

    int Relay(const char* origin, int level, const char* text, int length) override;
    // Writes the bytes out through the push face; returns the bytes taken.
    int WriteData(const void* data, int length) override;
    // Direction 1 hands out the pull face (a CDataPullSocket*), 0 the push
    // face (a CDataPushSocket*), each with a reference for the caller; 0.
    // A null out does nothing and answers 0; another direction -1.
    int GetDataSocket(void** out, int direction) override;

    // Fills the buffer with up to length bytes read through the pull face;
    // the bytes delivered (whole frames). Not WriteData: the logger
    // interface hands that a constant buffer of bytes to take, and reading
    // into it would overwrite the caller's data.
    virtual int ReadData(void* buffer, int length);
    // Writes length bytes (a negative length: the string's) through the push face.
    virtual void WriteRaw(const void* data, int length);

    // The prefix of a level 0 to 5; "" outside.
    static const char* LevelPrefix(int level);

protected:
    CDataSocketLoggerHybrid(const CDataTraits& traits, const Settings& settings);

    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool final) override;

    int32_t FrameSize() const { return CDataPushSocket::mFrameSize; }
    const Settings& GetSettings() const { return mSettings; }
    const Int64& GetReadPosition() const { return mReadPosition; }

private:
    Int64 mReadPosition = 0;
    Int64 mWritePosition = 0;
    Settings mSettings;
};
