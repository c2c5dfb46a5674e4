#pragma once

// The NDI runtime's version-3 interface as this system calls it: the
// sender's creation record, the video and audio frame records and the
// function table that "NDIlib_v3_load" hands out. The runtime is opened at
// run time, never linked; only the five entries named below are called.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Four characters, the first in the lowest byte.
#define NDILIB_FOURCC(a, b, c, d)                                                                    \
    ((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) | ((uint32_t)(uint8_t)(c) << 16) |       \
     ((uint32_t)(uint8_t)(d) << 24))

typedef enum NDIlib_FourCC_video_type_e {
    NDIlib_FourCC_video_type_UYVY = NDILIB_FOURCC('U', 'Y', 'V', 'Y'),
    NDIlib_FourCC_video_type_NV12 = NDILIB_FOURCC('N', 'V', '1', '2'),
    NDIlib_FourCC_video_type_BGRA = NDILIB_FOURCC('B', 'G', 'R', 'A'),
} NDIlib_FourCC_video_type_e;

typedef enum NDIlib_frame_format_type_e {
    NDIlib_frame_format_type_interleaved = 0,
    NDIlib_frame_format_type_progressive = 1,
} NDIlib_frame_format_type_e;

typedef void* NDIlib_send_instance_t;

typedef struct NDIlib_send_create_t {
    const char* p_ndi_name;
    // Null selects the runtime's default groups.
    const char* p_groups;
    bool clock_video;
    bool clock_audio;
} NDIlib_send_create_t;

typedef struct NDIlib_video_frame_v2_t {
    int xres;
    int yres;
    uint32_t FourCC;
    int frame_rate_N;
    int frame_rate_D;
    float picture_aspect_ratio;
    int frame_format_type;
    // Units of 100 ns.
    int64_t timecode;
    uint8_t* p_data;
    int line_stride_in_bytes;
    const char* p_metadata;
    int64_t timestamp;
} NDIlib_video_frame_v2_t;

// Planar 32-bit float: one plane per channel, channel_stride_in_bytes apart.
typedef struct NDIlib_audio_frame_v2_t {
    int sample_rate;
    int no_channels;
    int no_samples;
    int64_t timecode;
    float* p_data;
    int channel_stride_in_bytes;
    const char* p_metadata;
    int64_t timestamp;
} NDIlib_audio_frame_v2_t;

// The function table. The entries before the sender's are the runtime's
// own set-up and version calls, which this system never makes.
typedef struct NDIlib_v3 {
    bool (*NDIlib_initialize)(void);
    void (*NDIlib_destroy)(void);
    const char* (*NDIlib_version)(void);
    bool (*NDIlib_is_supported_CPU)(void);

    NDIlib_send_instance_t (*NDIlib_send_create)(const NDIlib_send_create_t* p_create_settings);
    void (*NDIlib_send_destroy)(NDIlib_send_instance_t p_instance);
    // Returns at once with a time-out of 0 ms.
    int (*NDIlib_send_get_no_connections)(NDIlib_send_instance_t p_instance, uint32_t timeout_in_ms);
    // Both sends return when the runtime is done with the caller's bytes.
    void (*NDIlib_send_send_video_v2)(NDIlib_send_instance_t p_instance, const NDIlib_video_frame_v2_t* p_video_data);
    void (*NDIlib_send_send_audio_v2)(NDIlib_send_instance_t p_instance, const NDIlib_audio_frame_v2_t* p_audio_data);

    void (*NDIlib_send_send_video_async_v2)(NDIlib_send_instance_t p_instance,
                                            const NDIlib_video_frame_v2_t* p_video_data);
    void (*NDIlib_send_clear_connection_metadata)(NDIlib_send_instance_t p_instance);
} NDIlib_v3;

typedef const NDIlib_v3* (*NDIlib_v3_load_fn)(void);

#ifdef __cplusplus
}
#endif
