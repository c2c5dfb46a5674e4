/*
 * Keeps one static tag per kernel unit, all for level 3, and hands out pointers that stay valid
 * while the program runs; the testing setter changes the same tags that GetUnitTag returns.
 */
#include "portable-core/imageconversion/kernels/QVUnitTag.h"

#include "portable-core/imageconversion/kernels/testing/QVUnitTagTesting.h"

namespace {

#ifdef NDEBUG
#define QV_BUILD_MODE "Release"
#else
#define QV_BUILD_MODE "Debug"
#endif
// Adjacent string literals are joined at compile time, so unit must itself be a literal.
#define QV_UNIT_DESCRIPTION(unit) \
    unit " " QV_BUILD_MODE " Linux x86-64 GCC " __VERSION__ " SSE2 SSE3 SSSE3 SSE4.1 SSE4.2"

constexpr int kLevels = 4;
constexpr int kBuiltLevel = 3;

QVUnitTag sBaseTag{1, {}, QV_UNIT_DESCRIPTION("QVCONVERTER_BASE")};
QVUnitTag sResampleTag{1, {}, QV_UNIT_DESCRIPTION("QVCONVERTER_RESAMPLE")};
QVUnitTag sRotateTag{1, {}, QV_UNIT_DESCRIPTION("QVCONVERTER_ROTATE")};

QVUnitTag* FindTag(int32_t dispatchKind, int level)
{
    if (level != kBuiltLevel)
        return nullptr;
    switch (dispatchKind) {
    case QVCONVERTER_RESAMPLE:
        return &sResampleTag;
    case QVCONVERTER_ROTATE:
        return &sRotateTag;
    default:
        return &sBaseTag;
    }
}

}  // namespace

const QVUnitTag* GetUnitTag(int32_t dispatchKind, int level)
{
    if (level < 0 || level >= kLevels)
        return nullptr;
    return FindTag(dispatchKind, level);
}

int GetUnitPreferredLevel(int32_t) { return kBuiltLevel; }

bool QVSetUnitTagEnabledForTesting(int32_t dispatchKind, int level, bool enabled)
{
    QVUnitTag* tag = FindTag(dispatchKind, level);
    // A false result can therefore mean either that there is no tag or that the tag was disabled.
    if (!tag)
        return false;
    const bool was = tag->IsEnabled();
    tag->mEnabled.store(enabled ? 1 : 0, std::memory_order_relaxed);
    return was;
}
