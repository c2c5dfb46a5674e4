/*
 * Stores a copy of each relayed line under one mutex, which the readers and Clear take as well.
 */
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

int CCapturingRelayLogger::Relay(const char* origin, int level, const char* text, int length)
{
    // Built before locking, so copying the strings does not hold up other threads.
    Line line;
    // A std::string must not be assigned a null pointer.
    line.origin = origin ? origin : "";
    line.level = level;
    if (text && length > 0)
        line.text.assign(text, static_cast<size_t>(length));
    std::lock_guard<std::mutex> lock(mMutex);
    mLines.push_back(std::move(line));
    return length;
}

std::vector<CCapturingRelayLogger::Line> CCapturingRelayLogger::GetLines() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The copy is made before the lock is released.
    return mLines;
}

size_t CCapturingRelayLogger::CountLines(int level, const std::string& text) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    size_t count = 0;
    for (const Line& line : mLines)
        if (line.level == level && line.text == text)
            ++count;
    return count;
}

void CCapturingRelayLogger::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLines.clear();
}
