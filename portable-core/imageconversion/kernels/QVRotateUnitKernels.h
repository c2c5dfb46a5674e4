#pragma once

#include "portable-core/imageconversion/kernels/QVKernelContext.h"

// The rotate unit (QVCONVERTER_ROTATE): mirrors, flips and transposes between
// equal formats by the rotation code in the context's flags (bits 24 to 26),
// plane by plane, moving elements of 1, 2 or 4 bytes whole. Status 0, or -1
// for a missing plane (the call stops there) or other element sizes (that
// plane is left unwritten), and -1 with nothing written for a quarter turn
// of a format subsampled differently across and down (4:2:2). Bit 1 of the
// flags chooses the mirror's path, never its bytes.
void VU_Identity8_Rotate(QVKernelContext* context);
