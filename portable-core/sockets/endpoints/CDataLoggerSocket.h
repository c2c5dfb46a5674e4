#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/endpoints/CDataSocketLoggerHybrid.h"

// Data sockets in front of another relay logger: what is written to the push
// face is relayed to the target as lines under this logger's name; the pull
// face reads the target's data input.
class CDataLoggerSocket : public CDataSocketLoggerHybrid {
public:
    CDataLoggerSocket(const CDataTraits& traits, const Settings& settings, const CCountedPtr<CRelayLogger>& target);
    ~CDataLoggerSocket() override;

    int Relay(const char* origin, int level, const char* text, int length) override;
    void GetTarget(CCountedPtr<CRelayLogger>& out, int kind, const void* parameter) override;
    void Flush() override;
    int WriteData(const void* data, int length) override;
    int GetDataSocket(void** out, int direction) override;
    // Reads the target's pull face, when it hands one out, at this pull
    // face's position; 0 otherwise.
    int ReadData(void* buffer, int length) override;

    using CDataPushSocket::Flush;

private:
    CCountedPtr<CRelayLogger> mTarget;
};
