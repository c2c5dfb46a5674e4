#pragma once

#include "portable-core/objects/CrossModuleConstructor.h"

// Registers this module's constructor function for T from the argument
// types Args in "@CT" among the static initialisers of the source file that
// defines one, so the entry exists before any construction site asks.
// Args are spelled as the sites deduce them.
template <class T, class... Args>
struct TRegisteredConstructor {
    TRegisteredConstructor() { (void)CrossModuleConstructor<T, Args...>::_GetExeConstructor(); }
};
