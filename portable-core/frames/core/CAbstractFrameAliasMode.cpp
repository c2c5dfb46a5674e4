#include "portable-core/frames/core/CAbstractFrameAliasMode.h"

const char* GetFrameAliasModeName(const CAbstractFrameAliasMode& mode)
{
    static const char* const kNames[] = {"<NoAliasing>", "Alias", "Blit", "AliasOrBlit"};
    const int32_t value = mode;
    return value >= 0 && value <= 3 ? kNames[value] : "<Unknown>";
}
