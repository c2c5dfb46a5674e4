// Placeholders for the kernels whose families are not built yet: each
// reports that it cannot run (the converter then answers 0) and touches no
// pixel. A family's own file replaces its names here when it is built.
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVResampleUnitKernels.h"
#include "portable-core/imageconversion/kernels/QVRotateUnitKernels.h"

namespace {

void Unavailable(QVKernelContext* context) { context->mStatus = kQVStatusUnavailable; }

}  // namespace

void VU_AnyPlanar_AnyPlanar(QVKernelContext* context) { Unavailable(context); }
void VU_Planar_SemiPlanar(QVKernelContext* context) { Unavailable(context); }
void VU_SemiPlanar_Planar(QVKernelContext* context) { Unavailable(context); }
void VU_SemiPlanar_Planar_OneFourth(QVKernelContext* context) { Unavailable(context); }
void VU_420SemiPlanarUVTiled64x32Swizzled_420Planar(QVKernelContext* context) { Unavailable(context); }
void VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_Deinterlace(QVKernelContext* context) { Unavailable(context); }
void VU_420SemiPlanarUVTiled64x32Swizzled_420Planar_OneFourth(QVKernelContext* context) { Unavailable(context); }
void VU_422UYVY_420SemiPlanarUVTiled64x16(QVKernelContext* context) { Unavailable(context); }
void VU_422YUYV_420SemiPlanarUVTiled64x16(QVKernelContext* context) { Unavailable(context); }
void VU_420Planar_420SemiPlanarUVTiled64x16(QVKernelContext* context) { Unavailable(context); }
void VU_Planar_Tiled64x16(QVKernelContext* context) { Unavailable(context); }
void VU_Identity8_Deint(QVKernelContext* context) { Unavailable(context); }
void Scalar_Identity8_OneFourth(QVKernelContext* context) { Unavailable(context); }
void Scalar_Identity8_HalfHeight(QVKernelContext* context) { Unavailable(context); }
void Scalar_Identity8_HalfWidth(QVKernelContext* context) { Unavailable(context); }
void Scalar_Identity(QVKernelContext* context) { Unavailable(context); }
void QVChecksumKernel(QVKernelContext* context) { Unavailable(context); }
void QVHistogramKernel(QVKernelContext* context) { Unavailable(context); }
void VU_Identity8_Resample(QVKernelContext* context) { Unavailable(context); }
void VU_Identity8_Rotate(QVKernelContext* context) { Unavailable(context); }

const ConverterFunction kQVChecksumKernels[4] = {nullptr, nullptr, nullptr, &QVChecksumKernel};
const ConverterFunction kQVHistogramKernels[4] = {nullptr, nullptr, nullptr, &QVHistogramKernel};
