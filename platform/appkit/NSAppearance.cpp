/*
 * Defines the two appearance names and makes a new object per lookup, so compare appearances by
 * name, not by pointer.
 */
#include "platform/appkit/NSAppearance.h"

const NSAppearanceName NSAppearanceNameAqua = "NSAppearanceNameAqua";
const NSAppearanceName NSAppearanceNameDarkAqua = "NSAppearanceNameDarkAqua";

NSAppearancePtr NSAppearance::appearanceNamed(const NSAppearanceName& name)
{
    if (name != NSAppearanceNameAqua && name != NSAppearanceNameDarkAqua)
        return nullptr;
    return std::make_shared<NSAppearance>(name);
}
