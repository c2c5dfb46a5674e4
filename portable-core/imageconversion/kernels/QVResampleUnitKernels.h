#pragma once

#include "portable-core/imageconversion/kernels/QVKernelContext.h"

// The resample unit (QVCONVERTER_RESAMPLE): resamples between equal formats
// with the polyphase filters of its QVResampleFilters work area. Until the
// unit is built it reports kQVStatusUnavailable and touches no pixel.
void VU_Identity8_Resample(QVKernelContext* context);
