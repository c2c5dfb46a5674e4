#include "platform/corefoundation/CFBooleanObject.h"

namespace {

// Made before any initialiser runs, so static initialisers may use them.
constinit CFBooleanObject sTrue{true};
constinit CFBooleanObject sFalse{false};

}  // namespace

constinit const CFBooleanRef kCFBooleanTrue = &sTrue;
constinit const CFBooleanRef kCFBooleanFalse = &sFalse;

CFTypeID CFBooleanGetTypeID()
{
    return 21;
}

Boolean CFBooleanGetValue(CFBooleanRef boolean)
{
    return boolean && boolean->GetValue();
}
