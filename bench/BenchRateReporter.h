#pragma once

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// A console reporter that also keeps, per benchmark function, the rate in one
// of the named counters, so that a program can print its ratios after the
// run. Of repeated runs it keeps the median.
class CBenchRateReporter : public benchmark::ConsoleReporter {
public:
    explicit CBenchRateReporter(std::initializer_list<const char*> counters);

    void ReportRuns(const std::vector<Run>& runs) override;

    // The rate of a benchmark function, or nullptr when it did not run.
    const double* Rate(const std::string& function) const;
    const std::map<std::string, double>& Rates() const { return mRates; }

private:
    std::vector<std::string> mCounters;
    std::map<std::string, double> mRates;
};
