#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/text/CLogText.h"

// A small counted object attached to a stretch of a stream (a socket read, a
// media sample) that travels with it through the data-socket chains.
class CBitstreamTag : public virtual CCountedObject {
public:
    ~CBitstreamTag() override;

    // "[Tag:<run-time type name>@0x<address>]".
    virtual void Print(CLogText& text);
    // Answers 0 in every tag class.
    virtual int TagQuery();
    // The count a balance-meter socket accounts under the key the tag writes,
    // when above 0; every tag class answers 0, so those sockets skip it.
    virtual int32_t GetBalanceUnits(int32_t* key);
};
