#include "portable-core/sockets/CBitstreamTagEvent.h"

const char* GetBitstreamTagEventName(const CBitstreamTagEvent& event)
{
    static const char* const kNames[] = {"None",
                                         "SampleTaken",
                                         "TagCreated",
                                         "EncodingQueued",
                                         "EncodingComplete",
                                         "Serialized",
                                         "Deserialized",
                                         "Deencapsulated",
                                         "Prepared",
                                         "DisplayOrderSet",
                                         "FrameDataCreated",
                                         "ShouldDrop",
                                         "DecodingComplete",
                                         "ConversionComplete",
                                         "Emitted",
                                         "Filled",
                                         "LiveReturned",
                                         "ForwarderQueued",
                                         "ForwarderDelivered",
                                         "ForwarderAccepted"};
    const int32_t value = event;
    return value >= 0 && value < static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[value] : "<Unknown>";
}
