#pragma once

#include <cstdint>
#include <memory>

// Base of every media format. Formats are values: each buffer holds its own
// copy, and copies carry every field, the opaque word included.
class KTAVMediaFormat {
public:
    KTAVMediaFormat() = default;
    KTAVMediaFormat(const KTAVMediaFormat&) = default;
    KTAVMediaFormat& operator=(const KTAVMediaFormat&) = default;
    virtual ~KTAVMediaFormat() = default;

    // The base knows no format, so it equals none.
    virtual bool IsEqual(const std::shared_ptr<KTAVMediaFormat>& other) const;

    // Carried along with the format; nothing in the engine sets it.
    uint64_t mOpaque = 0;
};

using KTAVMediaFormatPtr = std::shared_ptr<KTAVMediaFormat>;
