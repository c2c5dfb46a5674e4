#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/SocketResults.h"
#include "portable-core/sockets/core/CSocketWriteRequest.h"
#include "portable-core/sockets/decorators/TForwardSocketKind.h"

// A push decorator that passes on only the writes carrying one auxiliary
// type and value (a pump marks its blocks with type 3 and its source); the
// others are swallowed as written, or refused with kSocketParameterError.
template <class Base>
class TAuxParFilterSocket : public Base {
public:
    using Inner = typename TForwardSocketKind<Base>::Inner;

    TAuxParFilterSocket(const CCountedPtr<Inner>& inner, const CSocketRequest::AuxParType& type, void* value,
                        bool refuse)
        : Base(inner), mType(type), mValue(value), mRefuse(refuse)
    {
    }
    ~TAuxParFilterSocket() override = default;

protected:
    Int64 DoWrite(const CSocketWriteRequest& request) override
    {
        if (request.mAuxParType == mType && request.mAuxPar == reinterpret_cast<intptr_t>(mValue))
            return Base::DoWrite(request);
        if (mRefuse) {
            request.mResult = kSocketParameterError;
            return request.Finish();
        }
        if (request.mResult == 1)
            request.mResult = 0;
        if (request.mRequested >= 0)
            request.mTransferred = request.mRequested;
        return request.Finish();
    }

private:
    CSocketRequest::AuxParType mType;
    void* mValue;
    bool mRefuse;
};

extern template class TAuxParFilterSocket<CDataForwardPushSocket>;
extern template class TAuxParFilterSocket<CSoundForwardPushSocket>;
