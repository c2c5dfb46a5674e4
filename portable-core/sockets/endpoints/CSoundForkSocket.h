#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSoundPushSocket.h"
#include "portable-core/sockets/endpoints/CDataForkSocket.h"

// The sound form of the fork: outputs of the fork's channel count and rate,
// each fed through a converter into its own sample format. A block written
// to the sound face is handled by the data fork.
class CSoundForkSocket : public CSoundPushSocket, public CDataForkSocket {
public:
    CSoundForkSocket(const CSoundTraits& traits, bool waitForOutputs);
    ~CSoundForkSocket() override;

    Int64 Write(const CSocketWriteRequest& request) override;
    int Flush(bool final) override;

    // The sound output added at that index; the null member otherwise.
    virtual CCountedPtr<CSoundPushSocket>& GetSoundOutput(int index);
    // False, changing nothing, for another channel count or rate, or when no
    // converter can be made.
    virtual bool AddSoundOutput(const CCountedPtr<CSoundPushSocket>& output);

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;
    int DoFlush(bool final) override;

private:
    CCountedPtr<CSoundPushSocket> mNullSoundOutput;
};
