#include "portable-core/sound/CLinearFadeFilter.h"

namespace {

// Scales sample by level limited to -1..1, then moves level by step.
inline double Ramp(double& level, double step, double sample) {
  double g = level;
  level = g + step;
  double gain = g >= 1.0 ? 1.0 : g >= -1.0 ? g : -1.0;
  return sample * gain;
}

}  // namespace

double CLinearFadeFilter::Process(double sample) { return Ramp(mLevel, mStep, sample); }

void CLinearFadeFilter::ProcessBlock(double* samples, int count) {
  // The level in a local: stores to the samples cannot change it.
  double level = mLevel;
  for (int i = 0; i < count; ++i) samples[i] = Ramp(level, mStep, samples[i]);
  mLevel = level;
}
