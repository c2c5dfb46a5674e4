#pragma once

#include <cstdarg>

#include "portable-core/logging/CRelayLogger.h"

class CLogText;

// Formatting entry points. Lines are formatted into a stack buffer of 4095
// bytes (at most 4094 characters) and relayed; without a logger they return
// the length formatted.
int RelayLoggerPrintf(const CCountedPtr<CRelayLogger>& logger, const char* origin, int level, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
int RelayLoggerPrintf(CRelayLogger* logger, const char* origin, int level, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
int RelayLoggerVPrintf(CRelayLogger* logger, const char* origin, int level, const char* fmt, va_list args)
    __attribute__((format(printf, 4, 0)));

// 0 for an empty text; otherwise relays it (or returns its length).
int RelayLoggerText(const CCountedPtr<CRelayLogger>& logger, const char* origin, int level, const CLogText& text);
int RelayLoggerText(CRelayLogger* logger, const char* origin, int level, const CLogText& text);

// The process-wide logger, the GlobalRelayLogger unless one was installed.
// It is filled once and lives until the process ends, so that threads still
// running at exit can log.
const CCountedPtr<CRelayLogger>& GetGlobalRelayLogger();
void EnsureGlobalRelayLogger();
// Hands back the current logger and installs another. Readers hold no lock,
// so call it only while no other thread logs through the process-wide logger.
void SetGlobalRelayLogger(CCountedPtr<CRelayLogger>& previous, const CCountedPtr<CRelayLogger>& logger);
