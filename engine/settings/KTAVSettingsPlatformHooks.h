#pragma once

// The settings reader's platform hook: called right after the log folder was
// tidied. Nothing to do on this platform.
inline void InitLoggingPlatformSpecific() {}
