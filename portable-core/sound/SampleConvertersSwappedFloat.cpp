/*
 * Compiles the factories for the big-endian float and double sources, 18 and 19.
 */
#define PONTARO_SAMPLE_CONVERTERS_INSTANTIATING
#include "portable-core/sound/SampleConverterFactory.h"

namespace SampleConverterFactory {
PONTARO_SAMPLE_CONVERTERS_FROM(18)
PONTARO_SAMPLE_CONVERTERS_FROM(19)
}  // namespace SampleConverterFactory
