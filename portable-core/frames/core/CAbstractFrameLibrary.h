#pragma once

#include <cstdint>

#include "portable-core/frames/core/AFResult.h"
#include "portable-core/frames/core/CAbstractFrameSubtype.h"
#include "portable-core/frames/core/CAbstractFrameType.h"
#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/text/CLogText.h"

// The entry object of one frame backend: owns the platform library the
// backend needs (opened by path at run time, or already in the process),
// resolves its entry points by name and says which frame types it serves.
class CAbstractFrameLibrary : public virtual CCountedObject {
public:
    using GenericFunctionPtr = void (*)();

    // Opens path (RTLD_NOW) when dynamicLoad is set. A required library that
    // cannot be opened logs and throws 0x80070002; an optional one leaves a
    // library without handle. A null path names "<Hard-linked library>". The
    // name is copied.
    CAbstractFrameLibrary(const char* path, bool dynamicLoad, bool optional, const CRelayLoggerPtr& logger);
    // Wraps a handle the caller already has, closed at the end only when
    // owned; always optional, logs nothing. A null name names
    // "<Hard-linked externally-loaded library>".
    CAbstractFrameLibrary(const char* name, void* handle, bool owned, const CRelayLoggerPtr& logger);
    ~CAbstractFrameLibrary() override;

    CAbstractFrameLibrary(const CAbstractFrameLibrary&) = delete;
    CAbstractFrameLibrary& operator=(const CAbstractFrameLibrary&) = delete;

    // The base serves type Abstract with subtype Default only.
    virtual bool SupportsFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype);
    // The entry point, or null for a missing optional one. A missing required
    // one throws 0x80070078; any lookup in a library without handle logs and
    // throws 0x8BF5000B unless optional.
    virtual GenericFunctionPtr FindFunction(const char* name, bool optional);
    // "[Library:<address> <Optional><Owned>Name:<name>]".
    virtual void Print(CLogText& text);
    // The base knows no version: four zeros and 0x80004005.
    virtual AFResult GetVersion(int16_t* major, int16_t* minor, int16_t* release, int16_t* build);

    void* GetHandle() const { return mHandle; }
    const char* GetName() const { return mName.GetText(); }
    bool IsOptional() const { return mOptional; }
    bool IsOwned() const { return mOwned; }
    const CRelayLoggerPtr& GetLogger() const { return mLogger; }

private:
    void* mHandle = nullptr;
    CLogText mName;
    CRelayLoggerPtr mLogger;
    bool mOptional = false;
    bool mOwned = false;
};
