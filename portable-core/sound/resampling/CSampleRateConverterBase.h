#pragma once

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/imageconversion/CResamplingFilterSpec.h"
#include "portable-core/sockets/core/CSoundPullSocket.h"
#include "portable-core/sockets/core/SocketPositions.h"

// A pull socket that reads a source sound socket at another rate. It holds the
// source; the re-configuring operations answer false here and the source
// offset is kSequential (none).
class CSampleRateConverterBase : public CSoundPullSocket {
public:
    CSampleRateConverterBase(const CCountedPtr<CSoundPullSocket>& source, const CSoundTraits& traits);
    ~CSampleRateConverterBase() override;

    virtual bool SetFilterSpec(const CResamplingFilterSpec& spec, bool useDouble, const Int64& sourceOffset);
    virtual bool SetOutputRate(int rate, const Int64& sourceOffset);
    virtual Int64 GetSourceOffset() const;

    const CCountedPtr<CSoundPullSocket>& GetSource() const { return mSource; }

protected:
    CCountedPtr<CSoundPullSocket> mSource;
};
