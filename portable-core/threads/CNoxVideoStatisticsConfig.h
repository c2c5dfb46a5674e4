#pragma once

#include <cstdint>
#include <string>

// How a CNoxVideoStatistics measures and reports.
struct CNoxVideoStatisticsConfig {
    bool enabled = false;        // build the report text each period
    int32_t intervalMs = 5000;   // length of a measuring period
    std::string name;            // names the thread and the report
    bool reportFlag = true;      // handed to the report formatting
    bool alwaysReport = false;   // report even when the period rate is 0.1 or less
};
