// Reads arbitrary bytes as an update feed: damaged XML, missing channels,
// items without versions or links. Whatever is read must be well formed:
// every item's texts are whole strings, and comparing each version with the
// next never fails and is antisymmetric.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/updater/SUAppcast.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const std::optional<std::vector<SUAppcastItem>> items = SUAppcast::Parse(text, &why);
    if (!items) {
        if (why.empty())
            abort();
        return 0;
    }
    for (size_t i = 0; i + 1 < items->size(); ++i) {
        const std::string& a = (*items)[i].versionString;
        const std::string& b = (*items)[i + 1].versionString;
        if (SUAppcast::CompareVersions(a, b) != -SUAppcast::CompareVersions(b, a))
            abort();
    }
    return 0;
}
