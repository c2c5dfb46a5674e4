#include "portable-core/text/NoxCString.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr int kIndentLevels = 26;
constexpr int kIndentWidth = 4;
constexpr char kIndentText[] =
    "                                                                                                        ";
static_assert(sizeof(kIndentText) - 1 == kIndentLevels * kIndentWidth);
}  // namespace

int SafeStrLen(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

int NoxStrCmp(const char* a, const char* b) {
    if (!a) return b ? -1 : 0;
    if (!b) return 1;
    for (;; ++a, ++b) {
        const signed char ca = static_cast<signed char>(*a);
        const signed char cb = static_cast<signed char>(*b);
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

char* NoxStrDup(const char* text) {
    if (!text) text = "";
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

void* NoxMalloc(unsigned size) { return std::malloc(size); }

void NoxFree(void* block) { std::free(block); }

void NoxMemMove(void* destination, const void* source, unsigned length) {
    if (length > 0) std::memmove(destination, source, length);
}

const char* NoxIndent(int level) {
    if (level < 0) level = 0;
    if (level > kIndentLevels) level = kIndentLevels;
    return kIndentText + (kIndentLevels - level) * kIndentWidth;
}
