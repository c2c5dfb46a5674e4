#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/sockets/CDataTraits.h"
#include "portable-core/time/LXTimeStamp.h"

// What a host supplies with a request to take over the socket layer's waits
// and failure reports. The system itself never supplies one: without an agent
// the layer sleeps until a deadline and throws failures.
class CAbstractControlAgent : public virtual CCountedObject {
public:
    ~CAbstractControlAgent() override = default;

    // Brackets a stretch of work (CControlAgentScope); returns a cookie for EndScope.
    virtual intptr_t BeginScope(int reserved) = 0;
    virtual void EndScope(intptr_t cookie, int reserved) = 0;
    virtual int QueryState(int what) = 0;
    virtual void Unblock(int how) = 0;
    // Receives a failure the request's flags ask to raise.
    virtual void HandleError(int32_t code, int reserved) = 0;
    // Waits until due, at most longest nanoseconds; true when it waited.
    virtual bool Wait(const LXTimeStamp& due, const Int64& longest) = 0;
    virtual void Attach(void* object) = 0;
    virtual void Detach(void* object) = 0;
    virtual void AddDependency(void* dependency) = 0;
    virtual void RemoveDependency(void* dependency) = 0;
};
