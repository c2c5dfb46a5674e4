#pragma once

#include "portable-core/base/NoxHash.h"

class CAbstractFrameConversion;

// Test control: replaces the key the converters' tree caches file a
// conversion under (null restores the conversion's own hash), so that tests
// can force two conversions onto one key.
using CAbstractFrameConverterTreeKeyHook = NoxHash128State (*)(const CAbstractFrameConversion&);
void SetFrameConverterTreeKeyHookForTesting(CAbstractFrameConverterTreeKeyHook hook);
