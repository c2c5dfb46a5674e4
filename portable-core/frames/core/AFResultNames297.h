#pragma once

#include <cstdint>

#include "portable-core/base/NOXResultNameProvider.h"

// Names the frame library's codes of facility 0xBF5; null for every other
// code.
class AFResultNames297 final : public NOXResultNameProvider {
public:
    AFResultNames297();
    const char* GetResultName(int32_t code) override;
};

// True once the frame library's provider is in the process-wide list.
bool AreFrameResultNamesRegistered();

// Every file that uses the frame codes pulls the registration into the
// program, so their names are known wherever the codes can occur.
[[maybe_unused]] static const bool kFrameResultNamesLinked = AreFrameResultNamesRegistered();
