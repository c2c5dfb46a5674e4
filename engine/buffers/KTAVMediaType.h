#pragma once

#include <cstdint>

// The kind of a media buffer.
enum KTAVMediaType : int32_t {
    KTAVMediaTypeVideo = 0,
    KTAVMediaTypeAudio = 1,
    KTAVMediaTypeData = 2,
};

// "Video", "Audio", "Data"; "[INVALID]" for any other value.
const char* KTAVGetMediaTypeName(int32_t mediaType);
