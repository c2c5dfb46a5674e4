/*
 * Forwards to the generic local constructor, instantiated for an int built from a const reference.
 */
#include "portable-core/sound/ConstructSpinLockValue.h"

#include "portable-core/objects/TGenericConstructionLocal.h"

void ConstructSpinLockValue(CGenericConstructionPars& pars, const int& initial)
{
    TGenericConstructionLocal<int, const int&>::Construct(pars, initial);
}
