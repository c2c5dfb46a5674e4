#pragma once

#include <cstdint>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/CBitstreamTag.h"
#include "portable-core/sockets/core/SocketPositions.h"
#include "portable-core/text/CLogText.h"

// A tag that belongs to the frame at a stream position, on a band (0 for the
// plain stream). The empty entry has no tag and a sequential position.
struct CSidebandEntry {
    CCountedPtr<CBitstreamTag> mTag;
    Int64 mPosition = kSequential;
    int32_t mBand = 0;

    // "[Pos:<Seq or value> Data:<tag> Band:<band>]", the last two only when present.
    void Print(CLogText& text) const;
};
