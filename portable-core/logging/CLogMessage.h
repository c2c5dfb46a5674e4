#pragma once

#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/text/CLogText.h"

// A scoped log line: text collected in it is relayed as one line when it ends
// (nothing for an empty text or without a logger).
class CLogMessage {
public:
    CLogMessage(const CCountedPtr<CRelayLogger>& logger, int level, const char* origin);
    // An exception from the logger passes on, unless another exception is
    // already propagating; then it is swallowed.
    ~CLogMessage() noexcept(false);

    CLogMessage(const CLogMessage&) = delete;
    CLogMessage& operator=(const CLogMessage&) = delete;

    CLogText& Text() { return mText; }

private:
    CLogText mText;
    CCountedPtr<CRelayLogger> mLogger;
    int mLevel;
    const char* mOrigin;
};
