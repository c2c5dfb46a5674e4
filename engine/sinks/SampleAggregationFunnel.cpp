#include "engine/sinks/SampleAggregationFunnel.h"

double SampleAggregationFunnel::Process(double sample)
{
    mSamples.push_back(sample);
    return sample;
}

void SampleAggregationFunnel::Clear()
{
    // Gives the memory back too, so a collector never stays large.
    std::vector<double>().swap(mSamples);
}
