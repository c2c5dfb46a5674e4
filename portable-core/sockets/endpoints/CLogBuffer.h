#pragma once

#include "portable-core/sockets/buffers/CDataBuffer.h"

class CLogText;

// Bytes of one log origin and level in a data buffer, which it can append to
// a log text as one line.
class CLogBuffer : public CDataBuffer {
public:
    // With copyOrigin set the buffer keeps its own copy of the origin (null
    // gives ""); otherwise it borrows the text.
    CLogBuffer(const CDataTraits& format, const Int64& frameCount, int flags, int level, const char* origin,
               bool copyOrigin);
    ~CLogBuffer() override;
    CLogBuffer(const CLogBuffer&) = delete;
    CLogBuffer& operator=(const CLogBuffer&) = delete;

    // Appends the origin and ": ", the level's prefix and the content; no line end.
    virtual void AppendTo(CLogText& text);

private:
    int mLevel;
    char* mOrigin = nullptr;
    bool mOwnsOrigin = false;
};
