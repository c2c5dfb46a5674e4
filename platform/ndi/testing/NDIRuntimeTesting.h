#pragma once

// Test controls of the stand-in NDI runtime. The runtime is a shared
// library the loader opens at run time; a test opens the same file again,
// which gives the same loaded copy, and reaches its "ndisim_" entries here.

#include "platform/ndi/NDIlib.h"
#include "platform/ndi/testing/NDISimRecords.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

class NDIRuntimeTesting {
public:
    // The runtime file in folder ("libndi.so.3").
    explicit NDIRuntimeTesting(const std::string& folder)
    {
        mHandle = dlopen((folder + "/libndi.so.3").c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (mHandle == nullptr)
            return;
        Bind(mReset, "ndisim_reset");
        Bind(mSetReceivers, "ndisim_set_receivers");
        Bind(mSetFailCreate, "ndisim_set_fail_create");
        Bind(mSetSendDelay, "ndisim_set_send_delay_us");
        Bind(mGetCounts, "ndisim_get_counts");
        Bind(mGetVideo, "ndisim_get_video");
        Bind(mCopyVideo, "ndisim_copy_video_data");
        Bind(mGetAudio, "ndisim_get_audio");
        Bind(mCopyAudio, "ndisim_copy_audio_data");
        Bind(mLastCreate, "ndisim_get_last_create");
        Bind(mLastError, "ndisim_last_error");
    }
    ~NDIRuntimeTesting()
    {
        if (mHandle != nullptr)
            dlclose(mHandle);
    }
    NDIRuntimeTesting(const NDIRuntimeTesting&) = delete;
    NDIRuntimeTesting& operator=(const NDIRuntimeTesting&) = delete;

    bool IsOpen() const { return mHandle != nullptr && mReset != nullptr; }

    // Forgets every record and count; receivers back to the environment's
    // value, sender creation working, no send delay.
    void Reset() { mReset(); }
    void SetReceivers(int count) { mSetReceivers(count); }
    void SetFailCreate(bool fail) { mSetFailCreate(fail); }
    // Each send lasts at least this long, so overlapping calls meet.
    void SetSendDelayMicroseconds(int64_t us) { mSetSendDelay(us); }

    ndisim_counts Counts() const
    {
        ndisim_counts counts{};
        mGetCounts(&counts);
        return counts;
    }
    bool Video(int64_t index, ndisim_video_record* record) const { return mGetVideo(index, record); }
    bool Audio(int64_t index, ndisim_audio_record* record) const { return mGetAudio(index, record); }
    // The bytes of a frame whose data is still kept (the latest few); empty otherwise.
    std::vector<uint8_t> VideoData(int64_t index) const { return Copy(mCopyVideo, index); }
    std::vector<float> AudioData(int64_t index) const
    {
        const std::vector<uint8_t> bytes = Copy(mCopyAudio, index);
        std::vector<float> samples(bytes.size() / sizeof(float));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = reinterpret_cast<const float*>(bytes.data())[i];
        return samples;
    }
    ndisim_create_record LastCreate() const
    {
        ndisim_create_record record{};
        mLastCreate(&record);
        return record;
    }
    std::string LastError() const
    {
        char text[512] = {};
        mLastError(text, sizeof(text));
        return text;
    }

private:
    template <typename F>
    void Bind(F& function, const char* name)
    {
        function = reinterpret_cast<F>(dlsym(mHandle, name));
    }
    std::vector<uint8_t> Copy(int64_t (*copy)(int64_t, void*, int64_t), int64_t index) const
    {
        const int64_t size = copy(index, nullptr, 0);
        if (size <= 0)
            return {};
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        // The runtime keeps the bytes of its latest records only: these may
        // have gone since their size was asked.
        const int64_t copied = copy(index, bytes.data(), size);
        bytes.resize(static_cast<size_t>(std::clamp<int64_t>(copied, 0, size)));
        return bytes;
    }

    void* mHandle = nullptr;
    void (*mReset)() = nullptr;
    void (*mSetReceivers)(int) = nullptr;
    void (*mSetFailCreate)(bool) = nullptr;
    void (*mSetSendDelay)(int64_t) = nullptr;
    void (*mGetCounts)(ndisim_counts*) = nullptr;
    bool (*mGetVideo)(int64_t, ndisim_video_record*) = nullptr;
    int64_t (*mCopyVideo)(int64_t, void*, int64_t) = nullptr;
    bool (*mGetAudio)(int64_t, ndisim_audio_record*) = nullptr;
    int64_t (*mCopyAudio)(int64_t, void*, int64_t) = nullptr;
    void (*mLastCreate)(ndisim_create_record*) = nullptr;
    size_t (*mLastError)(char*, size_t) = nullptr;
};
