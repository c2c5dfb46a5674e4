#pragma once

#include "portable-core/frames/core/CAbstractAdapterID.h"
#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"

// The base of a frame family's support factory, handed to spawning device
// sets: it carries the family's logger and names the adapter the family's
// frames are referred to by default.
class CAbstractSupportFactory : public virtual CCountedObject {
public:
    explicit CAbstractSupportFactory(const CRelayLoggerPtr& logger);
    ~CAbstractSupportFactory() override;

    // The base answers null.
    virtual CCountedPtr<CAbstractAdapterID> GetReferenceAdapterID();

    const CRelayLoggerPtr& GetLogger() const { return mLogger; }

private:
    CRelayLoggerPtr mLogger;
};
