/*
 * Turns the frame library's own failure codes into text. A namespace-scope object builds the
 * provider during static initialization, and calling AreFrameResultNamesRegistered ties this file,
 * and with it that object, into the program.
 */
#include "portable-core/frames/core/AFResultNames297.h"

#include <new>

#include "portable-core/frames/core/AFResult.h"

AFResultNames297::AFResultNames297() : NOXResultNameProvider(0xBF5, 0xBF6) {}

const char* AFResultNames297::GetResultName(int32_t code)
{
    // Entries follow the numeric order of the codes, from 0x8BF50001 to 0x8BF5000F. A new code
    // needs its text at the matching place and a higher limit in the check below.
    static const char* const kNames[] = {
        "Spec must include traits",
        "Operation requires a CPU adapter ID",
        "Tried to map an already-mapped memory buffer",
        "Tried to unmap an unmapped memory buffer",
        "The specified store for the conversion failed to assign a frame",
        "Failed to assign a temp frame for the conversion",
        "Can't default-construct a frame for the conversion",
        "The device set must be the same as the one for the parent converter",
        "Frame construction disallowed but no frame is provided",
        "Buffer conversion failed",
        "Function lookups not supported for hard-linked libraries",
        "This frame class does not support memory mapping/unmapping",
        "Pixel format not supported by this operation",
        "Operation requires a library not installed on user's system",
        "Conversion parameters are incongruent",
    };
    // Unsigned subtraction lets one comparison cover both ends. 0x8BF5000A gives 9, "Buffer
    // conversion failed", while success, 0, wraps round to 0x740AFFFF and gets null, as do the
    // 0x8BFB lock codes.
    const uint32_t index = static_cast<uint32_t>(code) - static_cast<uint32_t>(kAFResultSpecMustIncludeTraits);
    return index <= 14 ? kNames[index] : nullptr;
}

namespace {

// Never destroyed: destroying a provider empties the whole list, and threads
// may still log frame failures while the process exits.
struct RegisterFrameResultNames {
    // Placement new builds the provider inside the byte array, so no heap is used and no
    // destructor runs for it at exit.
    RegisterFrameResultNames() { new (mStorage) AFResultNames297(); }
    alignas(AFResultNames297) unsigned char mStorage[sizeof(AFResultNames297)];
};

RegisterFrameResultNames gRegisterFrameResultNames;

} // namespace

bool AreFrameResultNamesRegistered()
{
    return true;
}
