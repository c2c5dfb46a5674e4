#pragma once

#include "platform/mainconcept/MCCodecLibrary.h"

// The resource callback handed to the codec library's decoder streams: by
// name, the functions for its error, progress, warning and information
// messages (formatted and dropped) and for its memory (the C library's).
// Also the closing of a decoder stream. No data, no virtual operations.
class KTAVMainConceptHelper {
public:
    static MCResourceCallback GetResourceCallback();
    // Null for a null or unknown name; names compare exactly.
    static void* GetResource(const char* name);
    // An open stream is finished (aborting what it still holds), released and
    // cleared; a null one is left alone.
    static void CloseStream(MCStream*& stream);

    static void ErrPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void PrgPrintf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void WrnPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static void InfPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
