#pragma once

#include "portable-core/imageconversion/kernels/QVKernelContext.h"

// The resample unit (QVCONVERTER_RESAMPLE): resamples between equal formats
// with the polyphase filters of its QVResampleFilters work area, plane by
// plane. Status 0, or kQVStatusUnavailable without a work area, without a
// row kernel for a plane (planes before it stay written) or without a plane.
void VU_Identity8_Resample(QVKernelContext* context);
