/*
 * Picks the named counters out of the reported runs into a map keyed by function name, then lets
 * the console reporter print as usual.
 */
#include "BenchRateReporter.h"

CBenchRateReporter::CBenchRateReporter(std::initializer_list<const char*> counters) : mCounters(counters.begin(), counters.end())
{
}

void CBenchRateReporter::ReportRuns(const std::vector<Run>& runs)
{
    // Single runs, or the median of repeated ones (reported after them).
    for (const Run& run : runs)
        if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
            for (const std::string& counter : mCounters)
                if (run.counters.count(counter))
                    mRates[run.run_name.function_name] = run.counters.at(counter);
    ConsoleReporter::ReportRuns(runs);
}

const double* CBenchRateReporter::Rate(const std::string& function) const
{
    const auto found = mRates.find(function);
    // Points into the map, so a later report of the same function changes the value behind it.
    return found == mRates.end() ? nullptr : &found->second;
}
