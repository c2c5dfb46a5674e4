#pragma once

#include <memory>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CSoundForwardPushSocket.h"
#include "portable-core/sound/CFrameBlock.h"
#include "portable-core/sound/CSampleFunnel.h"

// Takes samples in one format and writes them, converted (or filtered), to
// its downstream a step of frames at a time; channels and rate pass unchanged.
class CSoundConverterOutputSocket : public CSoundForwardPushSocket {
public:
    // Throws kSocketParameterError for a format without a funnel or a step below 1.
    CSoundConverterOutputSocket(const CCountedPtr<CSoundPushSocket>& downstream, const CSampleType& format,
                                const CCountedPtr<CSampleFunnel::Filter>& filter, const Int64& step);
    ~CSoundConverterOutputSocket() override;

    // False, changing nothing, for a null downstream, another channel count
    // or rate, or a format without a funnel.
    bool SetDownstream(const CCountedPtr<CSoundPushSocket>& downstream) override;
    bool HasConverter() const { return mConverter != nullptr; }

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override;

private:
    void RebuildConverter();

    CCountedPtr<CSampleFunnel::Filter> mFilter;
    std::unique_ptr<CSampleFunnel> mConverter;
    CFrameBlock mStagingBlock;
    Int64 mPosition = 0;
    Int64 mStep = 0;
};

// A converter output socket over the downstream with no filter and steps of
// 4096 frames; failures come back as codes and leave result untouched.
int CreateConverterOutputSocket(CCountedPtr<CSoundPushSocket>& result,
                                const CCountedPtr<CSoundPushSocket>& downstream, const CSampleType& format);
