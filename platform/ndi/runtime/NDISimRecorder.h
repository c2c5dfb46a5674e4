#pragma once

#include "platform/ndi/NDIlib.h"
#include "platform/ndi/testing/NDISimRecords.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class NDISimOutputWriter;

// The stand-in runtime's state: its senders, the receiver count it reports,
// and a record of every frame it accepted, with the bytes of the latest
// ones (of pictures only unless PONTARO_NDI_SIM_KEEP_PICTURES is "0"). Each
// send checks the frame, copies what it needs before it returns and notes
// calls that overlap.
class NDISimRecorder {
public:
    static NDISimRecorder& Get();

    NDIlib_send_instance_t Create(const NDIlib_send_create_t* settings);
    void Destroy(NDIlib_send_instance_t sender);
    int GetConnections(NDIlib_send_instance_t sender, uint32_t timeoutMs);
    void SendVideo(NDIlib_send_instance_t sender, const NDIlib_video_frame_v2_t* frame);
    void SendAudio(NDIlib_send_instance_t sender, const NDIlib_audio_frame_v2_t* frame);
    void CountOtherCall();

    void Reset();
    void SetReceivers(int count);
    void SetFailCreate(bool fail);
    void SetSendDelayMicroseconds(int64_t us);
    void GetCounts(ndisim_counts* counts);
    bool GetVideo(int64_t index, ndisim_video_record* record);
    int64_t CopyVideoData(int64_t index, void* out, int64_t capacity);
    bool GetAudio(int64_t index, ndisim_audio_record* record);
    int64_t CopyAudioData(int64_t index, void* out, int64_t capacity);
    void GetLastCreate(ndisim_create_record* record);
    size_t GetLastError(char* out, size_t capacity);

private:
    NDISimRecorder();

    // Marks a call running; notes an overlap when another one is.
    class CallScope {
    public:
        explicit CallScope(NDISimRecorder& recorder);
        ~CallScope();

    private:
        NDISimRecorder& mRecorder;
    };

    template <typename Record>
    struct Kept {
        Record record;
        std::vector<uint8_t> data;
    };

    void Reject(const std::string& why);
    void DelaySend();
    template <typename Record>
    void Keep(std::deque<Kept<Record>>& list, Kept<Record>&& entry);
    static int64_t CopyOut(const std::vector<uint8_t>& data, void* out, int64_t capacity);

    std::mutex mMutex;
    std::atomic<int> mCallsRunning{0};
    std::atomic<int64_t> mOverlaps{0};
    std::atomic<int64_t> mSendDelayUs{0};
    int mReceivers = 0;
    bool mFailCreate = false;
    std::set<uintptr_t> mSenders;
    uintptr_t mNextSender = 0x1000;
    ndisim_counts mCounts{};
    ndisim_create_record mLastCreate{};
    std::string mLastError;
    // Index of the first entry kept in each list.
    int64_t mFirstVideo = 0;
    int64_t mFirstAudio = 0;
    std::deque<Kept<ndisim_video_record>> mVideos;
    bool mKeepPictureBytes;
    // Records kept of each kind: many for the tests that read them, few in a
    // run for people, which reads none, so that its memory stays flat.
    size_t mMaxRecords;
    // Storage of bytes no longer kept, for the next pictures.
    std::vector<std::vector<uint8_t>> mSpareData;
    std::deque<Kept<ndisim_audio_record>> mAudios;
    NDISimOutputWriter* mOutput = nullptr;
};
