/*
 * Turns a map mode into text by direct index, so the table must keep the enum's order; Read with
 * the no-wait flag, 0x101, gives "<Unknown>".
 */
#include "portable-core/frames/core/CAbstractFrameMapMode.h"

const char* GetFrameMapModeName(const CAbstractFrameMapMode& mode)
{
    static const char* const kNames[] = {"<AnyMode>", "Read",         "Write",           "ReadWrite", "Discard",
                                         "ReadDiscard", "WriteDiscard", "ReadWriteDiscard", "Target"};
    const int32_t value = mode;
    return value >= 0 && value < static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[value] : "<Unknown>";
}
