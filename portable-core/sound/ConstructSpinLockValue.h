#pragma once

#include "portable-core/objects/CGenericConstructionPars.h"

// Constructs the 32-bit lock word of a filter cache with the initial value:
// in place when the record gives a place, else on the heap (throwing or not
// as the record asks). The record gets the word and 0, or 0x8007000E when
// memory runs out and 0x8007023E for any other exception (passed on in the
// throwing form).
void ConstructSpinLockValue(CGenericConstructionPars& pars, const int& initial);
