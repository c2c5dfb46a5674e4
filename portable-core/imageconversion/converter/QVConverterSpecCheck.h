#pragma once

#include <cstdint>

#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/logging/CRelayLogger.h"

// Guards a buffer across a conversion: it saves the bytes at probe points
// and, when it goes, logs each probe whose byte has changed. The probes lie
// just outside each plane's picture (the byte after the previous plane's
// last picture byte, the byte before this plane's first), never outside the
// planes' allocations as the traits size them, and never across a page
// boundary; with probeInside also on the first and last picture bytes.
class QVConverterSpecCheck {
public:
    static constexpr int kMaxEntries = 16;

    struct Entry {
        const uint8_t* mAddress = nullptr;
        uint8_t mByte = 0;
    };

    QVConverterSpecCheck(const CImageBufferSpec& spec, const CRelayLoggerPtr& logger, bool probeInside,
                         const char* name);
    ~QVConverterSpecCheck();
    QVConverterSpecCheck(const QVConverterSpecCheck&) = delete;
    QVConverterSpecCheck& operator=(const QVConverterSpecCheck&) = delete;

    // 0 "fully-aligned", 1 "subsample-aligned", 2 "half-aligned", 3 "fully-misaligned".
    int32_t GetAlignmentClass() const { return mAlignmentClass; }
    int GetRecordCount() const { return mRecordCount; }
    const Entry& GetRecord(int i) const { return mRecords[i]; }
    int GetProbeCount() const { return mProbeCount; }
    const Entry& GetProbe(int i) const { return mProbes[i]; }

private:
    void AddProbe(const uint8_t* address);
    void AddRecord(const uint8_t* address);

    int32_t mAlignmentClass = 0;
    const char* mName = nullptr;
    CRelayLoggerPtr mLogger;
    Entry mRecords[kMaxEntries];
    int mRecordCount = 0;
    Entry mProbes[kMaxEntries];
    int mProbeCount = 0;
};
