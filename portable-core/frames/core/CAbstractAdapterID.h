#pragma once

#include "portable-core/base/NoxHash.h"
#include "portable-core/frames/core/CAbstractGPUManufacturer.h"
#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/text/CLogText.h"

// Names the processor a frame lives on: the CPU or one GPU. Immutable after
// construction, so any thread may read it. Two IDs are the same adapter when
// they are one object or both CPU adapters, unless a derived class's own
// identity says otherwise.
class CAbstractAdapterID : public virtual CCountedObject {
public:
    // Copies the name (null gives an empty name).
    CAbstractAdapterID(const CAbstractGPUManufacturer& manufacturer, const char* name, const CRelayLoggerPtr& logger);
    ~CAbstractAdapterID() override;

    // False for null.
    virtual bool IsSameAdapter(const CAbstractAdapterID* other) const;
    virtual bool IsCPU() const;
    virtual CAbstractGPUManufacturer GetManufacturer() const;
    // Appends the name; true when at least one character was appended.
    virtual bool AppendName(CLogText& text) const;
    // "[UnknownAdapter " PrintFields "]".
    virtual void Print(CLogText& text) const;
    // The base answers a fresh hash record; derived IDs mix their identity in.
    virtual NoxHash128State GetHash() const;
    // "Manuf:<name> Name:\"<name>\" Hash:<four hex words>", each part through
    // the virtual operations.
    virtual void PrintFields(CLogText& text) const;

    const CRelayLoggerPtr& GetLogger() const { return mLogger; }

    // Accumulator 0, bit position 0, mixer 1.
    static NoxHash128State NewHashState();

private:
    CRelayLoggerPtr mLogger;
    CAbstractGPUManufacturer mManufacturer;
    CLogText mName;
};
