#pragma once

#include <cstdint>

// The stages a tagged sample passes.
enum CBitstreamTagEvent : int32_t {
    kBitstreamTagEventNone = 0,
    kBitstreamTagEventSampleTaken = 1,
    kBitstreamTagEventTagCreated = 2,
    kBitstreamTagEventEncodingQueued = 3,
    kBitstreamTagEventEncodingComplete = 4,
    kBitstreamTagEventSerialized = 5,
    kBitstreamTagEventDeserialized = 6,
    kBitstreamTagEventDeencapsulated = 7,
    kBitstreamTagEventPrepared = 8,
    kBitstreamTagEventDisplayOrderSet = 9,
    kBitstreamTagEventFrameDataCreated = 10,
    kBitstreamTagEventShouldDrop = 11,
    kBitstreamTagEventDecodingComplete = 12,
    kBitstreamTagEventConversionComplete = 13,
    kBitstreamTagEventEmitted = 14,
    kBitstreamTagEventFilled = 15,
    kBitstreamTagEventLiveReturned = 16,
    kBitstreamTagEventForwarderQueued = 17,
    kBitstreamTagEventForwarderDelivered = 18,
    kBitstreamTagEventForwarderAccepted = 19,
};

// "None" ... "ForwarderAccepted"; "<Unknown>" outside the table.
const char* GetBitstreamTagEventName(const CBitstreamTagEvent& event);
