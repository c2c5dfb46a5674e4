#pragma once

#include <cstdint>

#include "portable-core/base/NOXResultNameProvider.h"

// The socket streams' own failures, facility 3072 of the portable core's
// result codes.
constexpr int32_t kSocketTimeout = static_cast<int32_t>(0x8C000001);
constexpr int32_t kSocketEndOfStream = static_cast<int32_t>(0x8C000002);
constexpr int32_t kSocketIOError = static_cast<int32_t>(0x8C000003);
constexpr int32_t kSocketParameterError = static_cast<int32_t>(0x8C000004);
constexpr int32_t kSocketStateError = static_cast<int32_t>(0x8C000005);
constexpr int32_t kSocketUnblocked = static_cast<int32_t>(0x8C000006);
constexpr int32_t kSocketPartial = static_cast<int32_t>(0x8C000007);
constexpr int32_t kSocketReentrancy = static_cast<int32_t>(0x8C000008);

// Names the socket codes; null for every other code.
class SocketResultNames44 final : public NOXResultNameProvider {
public:
    SocketResultNames44();
    const char* GetResultName(int32_t code) override;
};

// True once the sockets' provider is in the process-wide list.
bool AreSocketResultNamesRegistered();

// Every file that uses the socket codes pulls the registration into the
// program, so their names are known wherever the codes can occur.
[[maybe_unused]] static const bool kSocketResultNamesLinked = AreSocketResultNamesRegistered();
