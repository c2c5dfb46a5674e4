/*
 * Throws result codes as exceptions and finds their English names. Two providers register during
 * static initialisation, one for facility 0 and one for facility 7. A lookup takes the facility
 * out of the code and walks the process-wide list, newest first, until a provider knows the code.
 */
#include "portable-core/base/NoxResult.h"

#include <cstdlib>
#include <new>

#include "portable-core/base/NOXResultNameProvider.h"

namespace {

struct ResultName {
    uint32_t code;
    const char* name;
};

template <size_t N>
const char* FindName(const ResultName (&table)[N], int32_t code)
{
    for (const ResultName& entry : table) {
        if (entry.code == static_cast<uint32_t>(code))
            return entry.name;
    }
    return nullptr;
}

class NoxBaseErrors115 final : public NOXResultNameProvider {
public:
    // The end is exclusive: this covers just facility 0.
    NoxBaseErrors115() : NOXResultNameProvider(0, 1) {}
    const char* GetResultName(int32_t code) override
    {
        static const ResultName kNames[] = {
            {0x80004001, "Functionality or interface not implemented"},
            {0x80004003, "Invalid pointer"},
            {0x80004004, "Call aborted"},
            {0x80004005, "Generic failure"},
            {0x8000FFFF, "Unexpected parameter or condition"},
        };
        return FindName(kNames, code);
    }
};

class NoxWin32Errors128 final : public NOXResultNameProvider {
public:
    NoxWin32Errors128() : NOXResultNameProvider(7, 8) {}
    const char* GetResultName(int32_t code) override
    {
        static const ResultName kNames[] = {
            {0x80070002, "File not found"},
            {0x80070006, "Invalid handle"},
            {0x8007000E, "Out of memory"},
            {0x80070057, "Invalid argument"},
            {0x80070078, "Function not implemented"},
            {0x8007023E, "Exception not handled"},
        };
        return FindName(kNames, code);
    }
};

bool gResultExceptionsDisabled = false;

// The core's two providers live in storage that is never destroyed: names
// stay available to threads that still log while the process exits.
struct RegisterNoxResultNameProviders {
    RegisterNoxResultNameProviders()
    {
        // The base constructor links each provider into the list. No destructor runs for these
        // two, so they do not empty the list at exit.
        new (mBase) NoxBaseErrors115();
        new (mWin32) NoxWin32Errors128();
    }
    alignas(NoxBaseErrors115) unsigned char mBase[sizeof(NoxBaseErrors115)];
    alignas(NoxWin32Errors128) unsigned char mWin32[sizeof(NoxWin32Errors128)];
};

RegisterNoxResultNameProviders gRegisterNoxResultNameProviders;

} // namespace

void NoxThrowResult(int32_t code)
{
    // Positive codes are thrown too, and a handler must catch int.
    if (code != 0 && !NoxAreResultExceptionsDisabled())
        throw static_cast<int>(code);
}

void NoxThrowIfFailed(int32_t code)
{
    NoxThrowResult(code);
}

bool NoxAreResultExceptionsDisabled()
{
    return gResultExceptionsDisabled;
}

const char* NoxGetResultName(int32_t code)
{
    if (code == 0)
        return "Success";
    // The top three bits must be 100: 0x80070057 passes, while 0xC0000005 gives 6 and is unknown
    // without asking a provider.
    if ((static_cast<uint32_t>(code) >> 29) != 0x4)
        return "UnknownError";
    // For 0x80070057 this is 7; the mask drops the failure bit and the copies of it that the shift
    // brings in.
    const int32_t facility = (code >> 16) & 0x1FFF;
    for (NOXResultNameProvider* provider = NOXResultNameProvider::Head(); provider; provider = provider->Next()) {
        if (!provider->CoversFacility(facility))
            continue;
        // A provider that covers the facility but does not know the code returns null, and older
        // ones get their turn.
        if (const char* name = provider->GetResultName(code))
            return name;
    }
    return "UnknownError";
}
