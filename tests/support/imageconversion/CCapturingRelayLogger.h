#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "portable-core/logging/CRelayLogger.h"

// A relay logger that keeps every line it is handed (origin, level, text),
// for tests that check what the code under test logged. Safe to write from
// several threads.
class CCapturingRelayLogger : public CRelayLogger {
public:
    struct Line {
        std::string origin;
        int level = 0;
        std::string text;
    };

    int Relay(const char* origin, int level, const char* text, int length) override;

    std::vector<Line> GetLines() const;
    // The number of lines with this level and text.
    size_t CountLines(int level, const std::string& text) const;
    void Clear();

private:
    mutable std::mutex mMutex;
    std::vector<Line> mLines;
};
