#pragma once

#include <cstdint>

// 32 random bits from the system's generator (arc4random), or from the
// installed hook. Only test controls install one, so that chances can be
// tested without luck.
uint32_t NoxRandom32();

using NoxRandomHook = uint32_t (*)();
// Installs the hook (null: the system's generator again); returns the one
// replaced.
NoxRandomHook NoxInstallRandomHook(NoxRandomHook hook);
