/*
 * Turns an operation mode into text; the table order must follow the enum values 0 to 3.
 */
#include "portable-core/frames/core/CAbstractFrameOpMode.h"

const char* GetFrameOpModeName(const CAbstractFrameOpMode& mode)
{
    static const char* const kNames[] = {"<NoOp>", "Assign", "Construct", "AssignOrConstruct"};
    const int32_t value = mode;
    return value >= 0 && value <= 3 ? kNames[value] : "<Unknown>";
}
