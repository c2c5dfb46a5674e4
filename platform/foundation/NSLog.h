#pragma once

// The system log: one line on standard error with the time, the process name,
// the process and thread ids and the message (printf format).
void NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
