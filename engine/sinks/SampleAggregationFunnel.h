#pragma once

#include "portable-core/sound/CSampleFunnel.h"

#include <vector>

// A per-sample filter that keeps every sample it sees, in order, and hands
// it back unchanged.
class SampleAggregationFunnel : public CSampleFunnel::Filter {
public:
    double Process(double sample) override;

    const std::vector<double>& GetSamples() const { return mSamples; }
    void Clear();

private:
    std::vector<double> mSamples;
};
