#pragma once

// The records the stand-in NDI runtime keeps of what it was handed, as its
// "ndisim_" test entries give them out.

#include "platform/ndi/NDIlib.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ndisim_counts {
    int64_t creates;          // NDIlib_send_create calls
    int64_t create_failures;  // of them answered with no sender
    int64_t destroys;
    int64_t live_senders;
    int64_t connection_queries;
    int64_t longest_timeout_ms;
    int64_t videos;           // video frames accepted
    int64_t audios;           // audio frames accepted
    int64_t rejected;         // sends refused by the checks
    int64_t overlaps;         // calls that began while another was running
    int64_t other_calls;      // entries this system must never call
} ndisim_counts;

// A frame as it arrived; the pointers are cleared (the bytes are copied out
// through ndisim_copy_video_data and ndisim_copy_audio_data).
typedef struct ndisim_video_record {
    NDIlib_video_frame_v2_t frame;
    void* sender;
    int64_t data_size;
    bool data_kept;
    bool had_metadata;
} ndisim_video_record;

typedef struct ndisim_audio_record {
    NDIlib_audio_frame_v2_t frame;
    void* sender;
    int64_t data_size;
    bool data_kept;
    bool had_metadata;
} ndisim_audio_record;

typedef struct ndisim_create_record {
    char name[256];
    bool groups_null;
    bool clock_video;
    bool clock_audio;
} ndisim_create_record;
#ifdef __cplusplus
}
#endif
