#pragma once

#include "portable-core/logging/CRelayLogger.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

// A capturing logger that, asked for the target of kind 65 "AbsConvSearch",
// answers a second capturing logger, so tests can read the search's lines
// apart from the converter's.
class CTestSearchLogger : public CCapturingRelayLogger {
public:
    CTestSearchLogger();

    void GetTarget(CCountedPtr<CRelayLogger>& out, int kind, const void* parameter) override;

    const CCountedPtr<CCapturingRelayLogger>& GetSearchLogger() const { return mSearchLogger; }

private:
    CCountedPtr<CCapturingRelayLogger> mSearchLogger;
};
