#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/endpoints/CDataSocketLoggerHybrid.h"

// A relay logger whose lines (and written data) go into a push socket and
// whose data input is read from a pull socket.
class CSocketLogger : public CDataSocketLoggerHybrid {
public:
    CSocketLogger(const CDataTraits& traits, const Settings& settings, const CCountedPtr<CDataPushSocket>& output,
                  const CCountedPtr<CDataPullSocket>& input);
    ~CSocketLogger() override;

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool final) override;

private:
    CCountedPtr<CDataPushSocket> mOutput;
    CCountedPtr<CDataPullSocket> mInput;
};
