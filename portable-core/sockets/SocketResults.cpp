#include "portable-core/sockets/SocketResults.h"

#include <new>

SocketResultNames44::SocketResultNames44() : NOXResultNameProvider(3072, -1) {}

const char* SocketResultNames44::GetResultName(int32_t code)
{
    switch (code) {
    case kSocketTimeout:
        return "Socket operation timed out";
    case kSocketEndOfStream:
        return "End of socket stream";
    case kSocketIOError:
        return "Socket I/O error";
    case kSocketParameterError:
        return "Socket parameter error";
    case kSocketStateError:
        return "Socket state error";
    case kSocketUnblocked:
        return "Socket unblocked";
    case kSocketPartial:
        return "Socket operation completed partially";
    case kSocketReentrancy:
        return "Socket reentrancy check failed";
    default:
        return nullptr;
    }
}

namespace {

// Never destroyed: destroying a provider empties the whole list, and threads
// may still log socket failures while the process exits.
struct RegisterSocketResultNames {
    RegisterSocketResultNames() { new (mStorage) SocketResultNames44(); }
    alignas(SocketResultNames44) unsigned char mStorage[sizeof(SocketResultNames44)];
};

RegisterSocketResultNames gRegisterSocketResultNames;

} // namespace

bool AreSocketResultNamesRegistered()
{
    return true;
}
