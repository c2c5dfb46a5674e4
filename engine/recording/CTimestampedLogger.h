#pragma once

#include "portable-core/logging/CRelayLogger.h"

#include <cstdint>

// A decorator in the logger chain: puts the local time of day and a level
// prefix in front of every text line and hands the line on to the logger it
// wraps. Binary data (level 1 and below) passes untouched.
class CTimestampedLogger : public CRelayLogger {
public:
    // Prefix styles: 0 none; 1 "WARNING: " and "ERROR: "; 2 also "V: " for
    // verbose and "I: " for info.
    CTimestampedLogger(const CRelayLoggerPtr& downstream, int prefixStyle);
    ~CTimestampedLogger() override;

    // Returns the length of the text taken, trailing line ends not counted.
    int Relay(const char* origin, int level, const char* text, int length) override;
    void GetTarget(CCountedPtr<CRelayLogger>& out, int kind, const void* parameter) override;
    void Flush() override;
    int WriteData(const void* data, int length) override;
    int GetDataSocket(void** out, int direction) override;

    // The prefix of a level in a style; empty when there is none.
    static const char* GetLevelPrefix(int prefixStyle, int level);

private:
    CRelayLoggerPtr mDownstream;
    int32_t mPrefixStyle;
};
