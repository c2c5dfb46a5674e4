#pragma once

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"

// The counted logger that the frame library, the conversions and the sockets
// write whole lines through: an origin (the writing function's signature
// text), a level (3, 4 or 5 in practice) and the text. The base drops
// everything.
class CRelayLogger : public virtual CCountedObject {
public:
    ~CRelayLogger() override;

    // Drops the line and returns 0.
    virtual int Relay(const char* origin, int level, const char* text, int length);
    // A logger for the given kind; the meaning of kind and parameter belongs
    // to the logger that answers. The base hands out null.
    virtual void GetTarget(CCountedPtr<CRelayLogger>& out, int kind, const void* parameter);
    virtual void Flush();
    // Raw bytes to the logger's data output; the base takes none and returns 0.
    virtual int WriteData(const void* data, int length);
    // The logger's data-socket face; the base has none and returns -1.
    virtual int GetDataSocket(void** out, int direction);
};

using CRelayLoggerPtr = CCountedPtr<CRelayLogger>;
