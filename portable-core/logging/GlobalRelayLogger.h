#pragma once

#include <cstdint>

#include "portable-core/logging/CRelayLogger.h"

// The process-wide default logger: it accepts every line and discards it.
// A singleton of its module whose references count its singleton storage.
class GlobalRelayLogger : public CRelayLogger {
public:
    GlobalRelayLogger();
    ~GlobalRelayLogger() override;

    // Returns the length and drops the line.
    int Relay(const char* origin, int level, const char* text, int length) override;

    void AddRef() override { AddSingletonRef(); }
    void Release() override { ReleaseSingletonRef(); }

    static uint32_t AddSingletonRef();
    static void ReleaseSingletonRef();
    // The singleton with one more reference, created when needed.
    static CCountedPtr<CRelayLogger> GetInstance();
    // The storage's count: 0 none, n >= 2 the object with n - 1 references.
    static uint32_t GetSingletonCount();
};
