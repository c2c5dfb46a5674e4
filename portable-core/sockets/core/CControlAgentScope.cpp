#include "portable-core/sockets/core/CControlAgentScope.h"

CControlAgentScope::CControlAgentScope(const CCountedPtr<CAbstractControlAgent>& agent, void* object)
    : mAgent(agent), mObject(object)
{
    if (mAgent) {
        mCookie = mAgent->BeginScope(0);
        mAgent->Attach(mObject);
    }
}

CControlAgentScope::~CControlAgentScope()
{
    if (mAgent) {
        mAgent->Detach(mObject);
        mAgent->EndScope(mCookie, 0);
    }
}
