#pragma once

#include <cstdint>

// The sink types; the sink factory makes a class for each.
using KTAVSinkType = int32_t;

// The record a sink is made from; the sink keeps a copy.
struct KTAVSinkCreationDescriptor {
    KTAVSinkType sinkType = 0;
    // Opaque to the sinks; the preview sink hands it on to its renderers.
    uintptr_t context = 0;
    // The default Init gives the input pins ThreadedBlocking queues.
    bool blockingInput = false;
    // Marks a pipeline's output sinks.
    bool outputFlag = false;
};
