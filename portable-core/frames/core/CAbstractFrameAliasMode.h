#pragma once

#include <cstdint>

// Whether a conversion request may alias its source, blit it, or either.
enum CAbstractFrameAliasMode : int32_t {
    kFrameAliasModeNone = 0,
    kFrameAliasModeAlias = 1,
    kFrameAliasModeBlit = 2,
    kFrameAliasModeAliasOrBlit = 3,
};

// "<NoAliasing>", "Alias", "Blit", "AliasOrBlit"; "<Unknown>" otherwise.
const char* GetFrameAliasModeName(const CAbstractFrameAliasMode& mode);
