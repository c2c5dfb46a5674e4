#pragma once

#include "portable-core/sound/CSampleFunnel.h"

// A linear gain ramp: each sample is scaled by the level, limited to -1..1,
// and the level then moves by the step. The level itself is never limited.
class CLinearFadeFilter : public CSampleFunnel::Filter {
 public:
  CLinearFadeFilter(double level, double step) : mStep(step), mLevel(level) {}

  double Process(double sample) override;
  void ProcessBlock(double* samples, int count) override;

  double GetLevel() const { return mLevel; }

 private:
  double mStep;
  double mLevel;
};
