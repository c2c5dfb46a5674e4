#pragma once

#include "portable-core/imageconversion/kernels/QVKernelContext.h"

// One choice routine per kernel unit, the same rule with the unit's own
// preferred level: from the start level (the given level, at most 3, or the
// preferred one for a negative level) down to 0 the first candidate that
// exists wins, then the levels above the start are tried upwards; with no
// preferred level every level from 0 upwards. Null when none exists.
ConverterFunction SelectBaseUnitFunction(const ConverterFunction candidates[4], int level);
ConverterFunction SelectResampleUnitFunction(const ConverterFunction candidates[4], int level);
ConverterFunction SelectRotateUnitFunction(const ConverterFunction candidates[4], int level);

// The rule for any preferred level (negative: none).
ConverterFunction SelectUnitFunction(const ConverterFunction candidates[4], int level, int preferredLevel);
