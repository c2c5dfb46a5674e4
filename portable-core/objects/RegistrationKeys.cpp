#include "portable-core/objects/RegistrationKeys.h"

#include <cstdlib>

bool RunGuardedRegistration(unsigned char& guard, void (*registerMember)(), void (*releaseMember)())
{
    if (guard != 0)
        return false;
    registerMember();
    if (releaseMember)
        std::atexit(releaseMember);
    guard = 1;
    return true;
}
