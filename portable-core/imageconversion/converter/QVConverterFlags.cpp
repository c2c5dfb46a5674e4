/*
 * Turns a converter's flag bits and a buffer's alignment class into fixed text by table lookup,
 * with a fallback string for values outside the tables.
 */
#include "portable-core/imageconversion/converter/QVConverterFlags.h"

namespace {

// The flag bits themselves are the index, so the order must follow them: 5 = 1 + 4, matrix and
// slow destination, picks "(matrix,normal->slow)".
constexpr const char* kFlagNames[16] = {
    "(normal->normal)",          "(matrix,normal->normal)",          "(slow->normal)",
    "(matrix,slow->normal)",     "(normal->slow)",                   "(matrix,normal->slow)",
    "(slow->slow)",              "(matrix,slow->slow)",              "(rotation,normal->normal)",
    "(rotation,matrix,normal->normal)", "(rotation,slow->normal)",   "(rotation,matrix,slow->normal)",
    "(rotation,normal->slow)",   "(rotation,matrix,normal->slow)",   "(rotation,slow->slow)",
    "(rotation,matrix,slow->slow)",
};

constexpr const char* kAlignmentNames[4] = {"fully-aligned", "subsample-aligned", "half-aligned", "fully-misaligned"};

}  // namespace

const char* GetConverterFlagsName(int32_t flags)
{
    // As unsigned, -1 becomes 4294967295, so one comparison also turns away negative values.
    return static_cast<uint32_t>(flags) < 16 ? kFlagNames[flags] : "(<unknown>)";
}

const char* GetAlignmentClassName(int32_t alignmentClass)
{
    return static_cast<uint32_t>(alignmentClass) < 4 ? kAlignmentNames[alignmentClass] : "<unknown>";
}
