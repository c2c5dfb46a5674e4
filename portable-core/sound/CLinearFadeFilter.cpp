#include "portable-core/sound/CLinearFadeFilter.h"

double CLinearFadeFilter::Process(double sample) {
  double g = mLevel;
  mLevel = g + mStep;
  double gain = g >= 1.0 ? 1.0 : g >= -1.0 ? g : -1.0;
  return sample * gain;
}
