#pragma once

#include "portable-core/objects/CrossModuleDynCast.h"

// Registers this module's cast to T in "@DC" among the static initialisers of
// the source file that defines one.
template <class T>
struct TRegisteredDynCast {
    TRegisteredDynCast() { (void)CrossModuleDynCast<T>::_GetExeDynCast(); }
};
