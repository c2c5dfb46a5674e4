#pragma once

#include "portable-core/imageconversion/kernels/QVKernelContext.h"

// The rotate unit (QVCONVERTER_ROTATE): mirrors, flips and transposes between
// equal formats by the rotation code in the context's flags. Until the unit
// is built it reports kQVStatusUnavailable and touches no pixel.
void VU_Identity8_Rotate(QVKernelContext* context);
