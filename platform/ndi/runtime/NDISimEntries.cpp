// The exported entries of the stand-in NDI runtime: "NDIlib_v3_load" with
// its table, and the "ndisim_" test controls. NDISIM_VARIANT 1 builds a
// runtime without "NDIlib_v3_load", 2 one whose load hands out no table.

#include "platform/ndi/NDIlib.h"
#include "platform/ndi/runtime/NDISimRecorder.h"

#ifndef NDISIM_VARIANT
// Set by the build; 0 gives the full runtime, whose load returns the table.
#define NDISIM_VARIANT 0
#endif

// C linkage keeps the names unmangled for a lookup at run time, and default visibility exports
// them even from a build that hides its symbols.
#define NDISIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

NDIlib_send_instance_t SendCreate(const NDIlib_send_create_t* settings)
{
    return NDISimRecorder::Get().Create(settings);
}

void SendDestroy(NDIlib_send_instance_t sender)
{
    NDISimRecorder::Get().Destroy(sender);
}

int SendGetConnections(NDIlib_send_instance_t sender, uint32_t timeoutMs)
{
    return NDISimRecorder::Get().GetConnections(sender, timeoutMs);
}

void SendVideo(NDIlib_send_instance_t sender, const NDIlib_video_frame_v2_t* frame)
{
    NDISimRecorder::Get().SendVideo(sender, frame);
}

void SendAudio(NDIlib_send_instance_t sender, const NDIlib_audio_frame_v2_t* frame)
{
    NDISimRecorder::Get().SendAudio(sender, frame);
}

// The entries the system must never call only count.
bool Initialize()
{
    NDISimRecorder::Get().CountOtherCall();
    // Answers success, so a caller that does come here carries on and the count shows it.
    return true;
}

void Destroy()
{
    NDISimRecorder::Get().CountOtherCall();
}

const char* Version()
{
    NDISimRecorder::Get().CountOtherCall();
    return "stand-in 3";
}

bool IsSupportedCPU()
{
    NDISimRecorder::Get().CountOtherCall();
    return true;
}

void SendVideoAsync(NDIlib_send_instance_t, const NDIlib_video_frame_v2_t*)
{
    // The frame is dropped without reaching the recorder's SendVideo, so the call leaves no video
    // record.
    NDISimRecorder::Get().CountOtherCall();
}

void ClearConnectionMetadata(NDIlib_send_instance_t)
{
    NDISimRecorder::Get().CountOtherCall();
}

// Filled by position, so the order must match the fields of NDIlib_v3. SendVideo and
// SendVideoAsync have the same type: swapping them would still compile, but ordinary frames would
// then only be counted as other calls.
const NDIlib_v3 kTable = {
    Initialize,  Destroy,   Version,   IsSupportedCPU, SendCreate, SendDestroy, SendGetConnections,
    SendVideo,   SendAudio, SendVideoAsync, ClearConnectionMetadata,
};

} // namespace

#if NDISIM_VARIANT != 1
// Variant 1 leaves the symbol out, so looking it up fails; the controls below are exported in each
// variant.
NDISIM_EXPORT const NDIlib_v3* NDIlib_v3_load(void)
{
    // Here the lookup succeeds and the call itself yields null in variant 2, a separate failure
    // for the caller to handle. Otherwise the pointer is to static data, which the caller must not
    // free.
    return NDISIM_VARIANT == 2 ? nullptr : &kTable;
}
#endif

NDISIM_EXPORT void ndisim_reset(void)
{
    NDISimRecorder::Get().Reset();
}

NDISIM_EXPORT void ndisim_set_receivers(int count)
{
    NDISimRecorder::Get().SetReceivers(count);
}

NDISIM_EXPORT void ndisim_set_fail_create(bool fail)
{
    NDISimRecorder::Get().SetFailCreate(fail);
}

// Takes microseconds, unlike the milliseconds of SendGetConnections: a delay of 2 ms is passed as
// 2000.
NDISIM_EXPORT void ndisim_set_send_delay_us(int64_t us)
{
    NDISimRecorder::Get().SetSendDelayMicroseconds(us);
}

NDISIM_EXPORT void ndisim_get_counts(ndisim_counts* counts)
{
    NDISimRecorder::Get().GetCounts(counts);
}

NDISIM_EXPORT bool ndisim_get_video(int64_t index, ndisim_video_record* record)
{
    return NDISimRecorder::Get().GetVideo(index, record);
}

NDISIM_EXPORT int64_t ndisim_copy_video_data(int64_t index, void* out, int64_t capacity)
{
    return NDISimRecorder::Get().CopyVideoData(index, out, capacity);
}

NDISIM_EXPORT bool ndisim_get_audio(int64_t index, ndisim_audio_record* record)
{
    return NDISimRecorder::Get().GetAudio(index, record);
}

NDISIM_EXPORT int64_t ndisim_copy_audio_data(int64_t index, void* out, int64_t capacity)
{
    return NDISimRecorder::Get().CopyAudioData(index, out, capacity);
}

NDISIM_EXPORT void ndisim_get_last_create(ndisim_create_record* record)
{
    NDISimRecorder::Get().GetLastCreate(record);
}

// Text goes into the caller's buffer, so no memory changes owner across the library boundary.
NDISIM_EXPORT size_t ndisim_last_error(char* out, size_t capacity)
{
    return NDISimRecorder::Get().GetLastError(out, capacity);
}
