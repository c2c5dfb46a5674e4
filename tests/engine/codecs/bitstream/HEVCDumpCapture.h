#pragma once

// Collects what the HEVC dumps print while it lives, in place of standard
// output; the sink before it comes back afterwards.

#include <string>

#include "engine/codecs/bitstream/HEVCDump.h"

class HEVCDumpCapture {
public:
    HEVCDumpCapture() { mPrevious = HEVCSetDumpSink(&Append, this, &mPreviousContext); }
    ~HEVCDumpCapture() { HEVCSetDumpSink(mPrevious, mPreviousContext); }
    HEVCDumpCapture(const HEVCDumpCapture&) = delete;
    HEVCDumpCapture& operator=(const HEVCDumpCapture&) = delete;

    const std::string& Text() const { return mText; }
    void Clear() { mText.clear(); }

private:
    static void Append(void* context, const char* text, size_t length) {
        static_cast<HEVCDumpCapture*>(context)->mText.append(text, length);
    }

    std::string mText;
    HEVCDumpSink mPrevious = nullptr;
    void* mPreviousContext = nullptr;
};
