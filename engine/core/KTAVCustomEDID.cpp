#include "engine/core/KTAVCustomEDID.h"

#include "portable-core/files/NoxFile.h"
#include "portable-core/text/KTAVStringUtils.h"

namespace {

std::string WithMarkBeforeExtension(const std::string& name, const char* mark)
{
    const std::string extension = NoxFile_GetExtension(name);
    return name.substr(0, name.size() - extension.size()) + mark + extension;
}

} // namespace

std::string MakeCustomEDIDFileName(const std::string& name, bool hdrCapable, bool hdr, bool interlaced)
{
    std::string base = KTAVStringReplaceFirst(name, "_HDR", "");
    base = KTAVStringReplaceFirst(base, "_Interlaced", "");
    if (hdrCapable)
        return WithMarkBeforeExtension(base, hdr ? "_HDR" : "");
    if (interlaced)
        return WithMarkBeforeExtension(base, "_Interlaced");
    return base;
}
