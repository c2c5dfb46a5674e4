#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CAbstractControlAgent.h"

// Brackets a stretch of work for an agent: BeginScope and Attach on entry,
// Detach and EndScope on exit. Without an agent it does nothing.
class CControlAgentScope {
public:
    CControlAgentScope(const CCountedPtr<CAbstractControlAgent>& agent, void* object);
    ~CControlAgentScope();
    CControlAgentScope(const CControlAgentScope&) = delete;
    CControlAgentScope& operator=(const CControlAgentScope&) = delete;

private:
    CCountedPtr<CAbstractControlAgent> mAgent;
    void* mObject;
    intptr_t mCookie = 0;
};
