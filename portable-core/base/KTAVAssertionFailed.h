#pragma once

// The engine's assertion hook. Every engine check calls it when it fails; it
// does nothing, and the caller goes on with its own fallback. Header-only so
// that the portable core can call it without linking the engine.
inline void KTAVAssertionFailed() {}
