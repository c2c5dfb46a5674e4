#pragma once

#include <cstdint>

// What the engine manager asks of a sink; KTAVSink answers from its
// creation descriptor.
class KTAVSinkInterface {
public:
    virtual ~KTAVSinkInterface() = default;

    virtual int32_t GetSinkType() const = 0;
    virtual bool GetOutputFlag() const = 0;
};
