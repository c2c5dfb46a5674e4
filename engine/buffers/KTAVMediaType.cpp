/*
 * Maps a media type number to a string literal; the parameter is a plain int32_t, so values
 * outside the enum can arrive and assert.
 */
#include "engine/buffers/KTAVMediaType.h"

#include "portable-core/base/KTAVAssertionFailed.h"

const char* KTAVGetMediaTypeName(int32_t mediaType)
{
    switch (mediaType) {
    case KTAVMediaTypeVideo:
        return "Video";
    case KTAVMediaTypeAudio:
        return "Audio";
    case KTAVMediaTypeData:
        return "Data";
    default:
        KTAVAssertionFailed();
        return "[INVALID]";
    }
}
