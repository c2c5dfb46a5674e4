#pragma once

// The engine's assertion hook. Every check of the engine and the portable
// core calls it when it fails; it does nothing, and the caller goes on with
// its own fallback.
inline void KTAVAssertionFailed() {}
