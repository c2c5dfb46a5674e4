#include "portable-core/sound/CLinearFadeFilter.h"

double CLinearFadeFilter::Process(double sample) {
  double g = mLevel;
  mLevel = g + mStep;
  double gain = g >= 1.0 ? 1.0 : g >= -1.0 ? g : -1.0;
  return sample * gain;
}

void CLinearFadeFilter::ProcessBlock(double* samples, int count) {
  double level = mLevel;
  for (int i = 0; i < count; ++i) {
    const double g = level;
    level = g + mStep;
    const double gain = g >= 1.0 ? 1.0 : g >= -1.0 ? g : -1.0;
    samples[i] = samples[i] * gain;
  }
  mLevel = level;
}
