/*
 * Compiles the factories for sources 6, 7 and 25; the define drops the extern declarations.
 */
#define PONTARO_SAMPLE_CONVERTERS_INSTANTIATING
#include "portable-core/sound/SampleConverterFactory.h"

namespace SampleConverterFactory {
PONTARO_SAMPLE_CONVERTERS_FROM(6)
PONTARO_SAMPLE_CONVERTERS_FROM(7)
PONTARO_SAMPLE_CONVERTERS_FROM(25)
}  // namespace SampleConverterFactory
