/*
 * Turns the numeric slice and picture type codes of H.264 into static text, with a question mark
 * for a code it does not name.
 */
#include "engine/core/KTAVH264Names.h"

const char* H264SliceTypeName(int32_t sliceType)
{
    switch (sliceType) {
    case 0: return "P slice";
    case 1: return "B slice";
    case 2: return "I slice";
    case 4: return "SI slice";
    default: return "? slice";
    }
}

const char* H264PrimaryPicTypeName(int32_t primaryPicType)
{
    // Indexed by the code itself, 0 to 7.
    static const char* const kNames[] = {
        "I slices",         "I,P slices",  "I,P,B slices",     "SI slices",
        "SI,SP slices",     "I,SI slices", "I,SI,P,SP slices", "I,SI,P,SP,B slices",
    };
    if (primaryPicType < 0 || primaryPicType > 7)
        return "? slices";
    return kNames[primaryPicType];
}
