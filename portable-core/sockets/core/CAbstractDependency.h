#pragma once

#include "portable-core/objects/CCountedObject.h"

// Something a control agent's work waits on; nothing in the system
// implements or calls it.
class CAbstractDependency : public virtual CCountedObject {
public:
    ~CAbstractDependency() override = default;
    virtual bool IsSatisfied() = 0;
    virtual void Notify() = 0;
    virtual void Cancel() = 0;
};
