#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CColorSpec.h"
#include "portable-core/imageconversion/CImageFormat.h"

// The column code of an output plane: four 4-bit digits, most significant
// first, naming for each column of the plane's matrix the column of the
// conversion matrix it takes (15 = a zero column). The plane's channels take
// the columns after those of the planes before it; the last digit is the
// constant column.
uint32_t GetPlaneMatrixColumnCode(const CImageFormat& destinationFormat, int outputPlane);
// The conversion matrix with only the output plane's columns, by its code.
CColorSpec::Matrix SelectPlaneMatrixColumns(const CImageFormat& destinationFormat, const CColorSpec::Matrix& matrix,
                                            int outputPlane);
// The source planes that feed the output plane: those whose rows (their
// channels, after those of the planes before) hold a non-zero entry in the
// output plane's columns. The selected matrix goes to planeMatrix; indices
// (ascending) and, per feeding plane, the selected matrix with only its rows
// go out when asked. Answers the number of feeding planes.
int CollectSourcePlanes(const CImageFormat& sourceFormat, const CImageFormat& destinationFormat,
                        const CColorSpec::Matrix& matrix, int outputPlane, CColorSpec::Matrix& planeMatrix,
                        CColorSpec::Matrix* perPlaneMatrices, int32_t* planeIndices);
