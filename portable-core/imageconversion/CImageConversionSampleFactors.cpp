/*
 * Gives a neutral factor of 1.0 whatever planes are asked for.
 */
#include "portable-core/imageconversion/CImageConversionSampleFactors.h"

CImageConversionSampleFactors::~CImageConversionSampleFactors() = default;

double CImageConversionSampleFactors::GetFactor(int, int) const { return 1.0; }
