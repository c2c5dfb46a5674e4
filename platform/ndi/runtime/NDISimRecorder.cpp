/*
 * Takes the calls made on an NDI sender, checks them and keeps what was sent, so that it can be
 * counted and read back. Create hands out a handle that the other sender calls must name.
 * SendVideo and SendAudio validate a frame, show it to the optional output writer and store it
 * through Keep, while a refused frame goes to Reject and leaves only a count and a text. One mutex
 * guards records, counts and settings; the overlap count and the send delay are atomics, because
 * they are used outside it. Records are read by an index counted since the last Reset, which stays
 * the same while older records drop off the front.
 */
#include "platform/ndi/runtime/NDISimRecorder.h"

#include "platform/ndi/runtime/NDISimOutputWriter.h"
#include "platform/posix/PosixEnvironmentNumber.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <type_traits>

namespace {

// Records are kept for this many frames of each kind (the fewer where no
// picture's bytes are kept), their bytes only for the latest few, so a long
// run stays small.
constexpr size_t kMaxRecords = 100000;
constexpr size_t kMaxRecordsWithoutPictures = 1024;
constexpr size_t kRecordsWithData = 8;
// Far beyond any picture the system sends; refuses sizes that overflow.
constexpr int64_t kMaxFrameBytes = int64_t{1} << 30;
constexpr int kMaxChannels = 64;

// "0" keeps no picture's bytes (a run for people, not for tests): the copy
// of every picture is the runtime's largest cost.
bool KeepsPictureBytes()
{
    // Only the exact text "0" turns the copies off; an unset or empty variable keeps them.
    const char* text = std::getenv("PONTARO_NDI_SIM_KEEP_PICTURES");
    return text == nullptr || std::strcmp(text, "0") != 0;
}

size_t MaxRecords(bool keepPictureBytes)
{
    return keepPictureBytes ? kMaxRecords : kMaxRecordsWithoutPictures;
}

int ReceiversFromEnvironment()
{
    return static_cast<int>(PosixEnvironmentInteger("PONTARO_NDI_SIM_RECEIVERS", 0, 0, 1000000));
}

// The lowest byte is the first letter: 0x3231564E gives "NV12". Bytes outside printable ASCII
// become '?', so that an error text stays readable whatever the caller sent.
std::string FourCCText(uint32_t fourCC)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((fourCC >> (8 * i)) & 0xFF);
        text += c >= 32 && c < 127 ? c : '?';
    }
    return text;
}

} // namespace

NDISimRecorder& NDISimRecorder::Get()
{
    // Never deleted, so no destructor runs at exit and a call that comes late in the shutdown
    // still finds the recorder.
    static NDISimRecorder* recorder = new NDISimRecorder();
    return *recorder;
}

// mMaxRecords is worked out from mKeepPictureBytes, so the class must declare mKeepPictureBytes
// first; the order in this list does not decide it.
NDISimRecorder::NDISimRecorder()
    : mReceivers(ReceiversFromEnvironment()),
      mKeepPictureBytes(KeepsPictureBytes()),
      mMaxRecords(MaxRecords(mKeepPictureBytes)),
      mOutput(NDISimOutputWriter::FromEnvironment())
{
}

NDISimRecorder::CallScope::CallScope(NDISimRecorder& recorder)
    : mRecorder(recorder)
{
    // fetch_add answers the count before this call, so anything above 0 means another call is
    // still inside. Three calls at once see 0, 1 and 2 and add two overlaps. The scope must open
    // before mMutex is taken: behind the lock, calls would come one by one and none would be seen
    // to overlap.
    if (mRecorder.mCallsRunning.fetch_add(1) > 0)
        mRecorder.mOverlaps.fetch_add(1);
}

NDISimRecorder::CallScope::~CallScope()
{
    mRecorder.mCallsRunning.fetch_sub(1);
}

NDIlib_send_instance_t NDISimRecorder::Create(const NDIlib_send_create_t* settings)
{
    CallScope call(*this);
    std::lock_guard<std::mutex> lock(mMutex);
    ++mCounts.creates;
    // Written for failed creates too, so GetLastCreate tells of the latest attempt. The zeroed
    // record also ends the name: at most size - 1 bytes are copied below, and a longer name is
    // cut.
    mLastCreate = ndisim_create_record{};
    if (settings != nullptr) {
        if (settings->p_ndi_name != nullptr)
            std::strncpy(mLastCreate.name, settings->p_ndi_name, sizeof(mLastCreate.name) - 1);
        mLastCreate.groups_null = settings->p_groups == nullptr;
        mLastCreate.clock_video = settings->clock_video;
        mLastCreate.clock_audio = settings->clock_audio;
    }
    if (mFailCreate || settings == nullptr) {
        ++mCounts.create_failures;
        return nullptr;
    }
    // The handle is a number and never points at anything. Neither Destroy nor Reset winds
    // mNextSender back, so a destroyed handle is not given out again and its later use is
    // recognised as unknown.
    const uintptr_t sender = mNextSender;
    mNextSender += 0x10;
    mSenders.insert(sender);
    mCounts.live_senders = static_cast<int64_t>(mSenders.size());
    if (mOutput != nullptr)
        mOutput->WriteEvent(std::string("sender \"") + mLastCreate.name + "\" created, " +
                            std::to_string(mSenders.size()) + " live");
    return reinterpret_cast<NDIlib_send_instance_t>(sender);
}

void NDISimRecorder::Destroy(NDIlib_send_instance_t sender)
{
    CallScope call(*this);
    std::lock_guard<std::mutex> lock(mMutex);
    ++mCounts.destroys;
    // The erase doubles as the check: destroying the same handle twice finds nothing the second
    // time and is rejected, though both calls count as destroys.
    if (mSenders.erase(reinterpret_cast<uintptr_t>(sender)) == 0)
        Reject("destroy of an unknown sender");
    else if (mOutput != nullptr)
        mOutput->WriteEvent("sender destroyed, " + std::to_string(mSenders.size()) + " live");
    mCounts.live_senders = static_cast<int64_t>(mSenders.size());
}

// Answers at once and never waits for the timeout; the longest one asked for is only noted, also
// when the sender turns out to be unknown.
int NDISimRecorder::GetConnections(NDIlib_send_instance_t sender, uint32_t timeoutMs)
{
    CallScope call(*this);
    std::lock_guard<std::mutex> lock(mMutex);
    ++mCounts.connection_queries;
    mCounts.longest_timeout_ms = std::max<int64_t>(mCounts.longest_timeout_ms, timeoutMs);
    if (mSenders.count(reinterpret_cast<uintptr_t>(sender)) == 0) {
        Reject("connection query on an unknown sender");
        return 0;
    }
    return mReceivers;
}

void NDISimRecorder::SendVideo(NDIlib_send_instance_t sender, const NDIlib_video_frame_v2_t* frame)
{
    CallScope call(*this);
    // Sleeps inside the call scope but before the lock: a slow send can be overlapped by other
    // calls, which are counted and not held up by it.
    DelaySend();
    std::lock_guard<std::mutex> lock(mMutex);
    if (mSenders.count(reinterpret_cast<uintptr_t>(sender)) == 0)
        return Reject("video sent to an unknown sender");
    if (frame == nullptr || frame->p_data == nullptr)
        return Reject("video frame without data");
    int64_t rowBytes = 0;
    int64_t rows = frame->yres;
    bool evenWidth = true;
    bool evenHeight = false;
    switch (frame->FourCC) {
    // A full-height plane of Y and a half-height plane of interleaved CbCr share one stride:
    // 1920x1080 has rows of 1920 bytes and 1080 + 540 = 1620 of them. An odd height would lose
    // half a row in the division, so it is refused below.
    case NDIlib_FourCC_video_type_NV12:
        rowBytes = frame->xres;
        rows = int64_t{frame->yres} * 3 / 2;
        evenHeight = true;
        break;
    // Two neighbouring pixels share one Cb and one Cr in four bytes, hence two bytes a pixel and
    // an even width.
    case NDIlib_FourCC_video_type_UYVY:
        rowBytes = int64_t{frame->xres} * 2;
        break;
    case NDIlib_FourCC_video_type_BGRA:
        rowBytes = int64_t{frame->xres} * 4;
        evenWidth = false;
        break;
    default:
        return Reject("video FourCC " + FourCCText(frame->FourCC) + " is not NV12, BGRA or UYVY");
    }
    if (frame->xres <= 0 || frame->yres <= 0 || (evenWidth && frame->xres % 2 != 0) ||
        (evenHeight && frame->yres % 2 != 0))
        return Reject("video size " + std::to_string(frame->xres) + "x" + std::to_string(frame->yres) +
                      " does not fit " + FourCCText(frame->FourCC));
    // With the width known to be positive, this also refuses a zero or negative stride, so the
    // size below is positive.
    if (frame->line_stride_in_bytes < rowBytes)
        return Reject("video stride " + std::to_string(frame->line_stride_in_bytes) + " below a row of " +
                      std::to_string(rowBytes) + " bytes");
    if (frame->frame_rate_N < 0 || frame->frame_rate_D <= 0)
        return Reject("video frame rate " + std::to_string(frame->frame_rate_N) + "/" +
                      std::to_string(frame->frame_rate_D));
    if (frame->frame_format_type != NDIlib_frame_format_type_progressive &&
        frame->frame_format_type != NDIlib_frame_format_type_interleaved)
        return Reject("video frame format " + std::to_string(frame->frame_format_type));
    // Counts the padding of every row, the last one included, so the caller's buffer must reach
    // that far: NV12 at 1920x1080 with a stride of 2048 takes 2048 * 1620 = 3317760 bytes. Two
    // 32-bit factors, one of them times 1.5, still fit in 64 bits, so the limit is tested on the
    // true product.
    const int64_t size = int64_t{frame->line_stride_in_bytes} * rows;
    if (size > kMaxFrameBytes)
        return Reject("video frame of " + std::to_string(size) + " bytes");

    Kept<ndisim_video_record> entry;
    entry.record.frame = *frame;
    // The caller's pointers mean nothing once the send returns, so the record keeps none; the
    // bytes are reached through CopyVideoData.
    entry.record.frame.p_data = nullptr;
    entry.record.frame.p_metadata = nullptr;
    entry.record.sender = sender;
    entry.record.data_size = size;
    entry.record.had_metadata = frame->p_metadata != nullptr;
    ++mCounts.videos;
    // The picture is read where it lies while the send lasts.
    if (mOutput != nullptr)
        mOutput->WriteVideo(entry.record.frame, frame->p_data, mReceivers);
    if (mKeepPictureBytes) {
        // The storage of a picture whose bytes are no longer kept serves again.
        if (!mSpareData.empty()) {
            entry.data.swap(mSpareData.back());
            mSpareData.pop_back();
        }
        // assign reuses the storage swapped in above, so pictures of a steady size need no new
        // allocation.
        entry.data.assign(frame->p_data, frame->p_data + size);
    }
    // Dropping the front and raising mFirstVideo go together, or every index would shift. With
    // 100000 records full, picture 0 leaves, mFirstVideo becomes 1, and the new picture lands at
    // position 99999 under index 100000.
    if (mVideos.size() >= mMaxRecords) {
        mVideos.pop_front();
        ++mFirstVideo;
    }
    Keep(mVideos, std::move(entry));
}

void NDISimRecorder::SendAudio(NDIlib_send_instance_t sender, const NDIlib_audio_frame_v2_t* frame)
{
    CallScope call(*this);
    DelaySend();
    std::lock_guard<std::mutex> lock(mMutex);
    if (mSenders.count(reinterpret_cast<uintptr_t>(sender)) == 0)
        return Reject("audio sent to an unknown sender");
    if (frame == nullptr)
        return Reject("audio send without a frame");
    if (frame->sample_rate <= 0 || frame->no_channels <= 0 || frame->no_channels > kMaxChannels ||
        frame->no_samples < 0)
        return Reject("audio frame of " + std::to_string(frame->no_channels) + " channels, " +
                      std::to_string(frame->no_samples) + " samples at " + std::to_string(frame->sample_rate) +
                      " Hz");
    const int64_t planeBytes = int64_t{frame->no_samples} * 4;
    if (frame->channel_stride_in_bytes < planeBytes)
        return Reject("audio channel stride " + std::to_string(frame->channel_stride_in_bytes) + " below " +
                      std::to_string(planeBytes) + " bytes of samples");
    // The channel limit checked above keeps this product far below 64-bit overflow.
    if (planeBytes * frame->no_channels > kMaxFrameBytes)
        return Reject("audio frame too large");
    if (planeBytes > 0 && frame->p_data == nullptr)
        return Reject("audio frame without data");

    Kept<ndisim_audio_record> entry;
    entry.record.frame = *frame;
    entry.record.frame.p_data = nullptr;
    entry.record.frame.p_metadata = nullptr;
    entry.record.sender = sender;
    entry.record.data_size = planeBytes * frame->no_channels;
    entry.record.had_metadata = frame->p_metadata != nullptr;
    // The planes are packed without their padding: two channels of 480 samples with a stride of
    // 2048 become 2 * 1920 = 3840 bytes, the second plane moving from offset 2048 to 1920. The
    // recorded frame still holds the caller's stride, so readers of the copy must step by
    // no_samples * 4. Sound is copied even when picture bytes are not kept.
    entry.data.resize(static_cast<size_t>(entry.record.data_size));
    const auto* planes = reinterpret_cast<const uint8_t*>(frame->p_data);
    for (int channel = 0; channel < frame->no_channels; ++channel)
        std::memcpy(entry.data.data() + planeBytes * channel, planes + int64_t{frame->channel_stride_in_bytes} * channel,
                    static_cast<size_t>(planeBytes));
    ++mCounts.audios;
    if (mOutput != nullptr)
        mOutput->WriteAudio(entry.record.frame, reinterpret_cast<const float*>(entry.data.data()), mReceivers);
    // The limit is shared with the pictures, so a run without picture bytes also keeps fewer sound
    // blocks.
    if (mAudios.size() >= mMaxRecords) {
        mAudios.pop_front();
        ++mFirstAudio;
    }
    Keep(mAudios, std::move(entry));
}

template <typename Record>
void NDISimRecorder::Keep(std::deque<Kept<Record>>& list, Kept<Record>&& entry)
{
    // A block of no bytes counts as kept; an empty copy of a frame that had bytes does not.
    entry.record.data_kept = !entry.data.empty() || entry.record.data_size == 0;
    list.push_back(std::move(entry));
    if (list.size() > kRecordsWithData) {
        // One record is added per call, so only one can fall out of the latest few: the ninth
        // record makes this 9 - 1 - 8 = 0, the first. Its entry stays in the list, without bytes.
        Kept<Record>& old = list[list.size() - 1 - kRecordsWithData];
        old.record.data_kept = false;
        if constexpr (std::is_same_v<Record, ndisim_video_record>) {
            if (mSpareData.size() < 2 && old.data.capacity() > 0)
                mSpareData.push_back(std::move(old.data));
        }
        // Swapping with a temporary gives the memory back, which clear() would not do.
        std::vector<uint8_t>().swap(old.data);
    }
}

// Opens no CallScope, so these calls neither count as overlaps nor cause them.
void NDISimRecorder::CountOtherCall()
{
    std::lock_guard<std::mutex> lock(mMutex);
    ++mCounts.other_calls;
}

// Needs mMutex held by the caller; locking it here again would deadlock. Only the latest reason is
// kept, while the count goes on.
void NDISimRecorder::Reject(const std::string& why)
{
    ++mCounts.rejected;
    mLastError = why;
}

void NDISimRecorder::DelaySend()
{
    const int64_t us = mSendDelayUs.load();
    if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// Senders outlive a reset: their handles stay valid and the live count is put back. mCallsRunning
// is left alone as well, since calls still inside will lower it when they end.
void NDISimRecorder::Reset()
{
    std::lock_guard<std::mutex> lock(mMutex);
    const int64_t live = static_cast<int64_t>(mSenders.size());
    mCounts = ndisim_counts{};
    mCounts.live_senders = live;
    mOverlaps.store(0);
    mSendDelayUs.store(0);
    mReceivers = ReceiversFromEnvironment();
    mKeepPictureBytes = KeepsPictureBytes();
    mMaxRecords = MaxRecords(mKeepPictureBytes);
    mSpareData.clear();
    mFailCreate = false;
    mLastCreate = ndisim_create_record{};
    mLastError.clear();
    // Indexes start again at 0, which holds only because both lists are emptied under the same
    // lock.
    mFirstVideo = 0;
    mFirstAudio = 0;
    mVideos.clear();
    mAudios.clear();
}

void NDISimRecorder::SetReceivers(int count)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mReceivers = std::max(0, count);
}

void NDISimRecorder::SetFailCreate(bool fail)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mFailCreate = fail;
}

void NDISimRecorder::SetSendDelayMicroseconds(int64_t us)
{
    mSendDelayUs.store(std::max<int64_t>(0, us));
}

void NDISimRecorder::GetCounts(ndisim_counts* counts)
{
    if (counts == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    *counts = mCounts;
    // Overlaps are counted before the lock is taken, so they live in an atomic and are filled into
    // the copy here.
    counts->overlaps = mOverlaps.load();
}

bool NDISimRecorder::GetVideo(int64_t index, ndisim_video_record* record)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // A dropped record gives a negative position and one not yet sent a position past the end;
    // both answer false.
    const int64_t at = index - mFirstVideo;
    if (record == nullptr || at < 0 || at >= static_cast<int64_t>(mVideos.size()))
        return false;
    *record = mVideos[static_cast<size_t>(at)].record;
    return true;
}

bool NDISimRecorder::GetAudio(int64_t index, ndisim_audio_record* record)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const int64_t at = index - mFirstAudio;
    if (record == nullptr || at < 0 || at >= static_cast<int64_t>(mAudios.size()))
        return false;
    *record = mAudios[static_cast<size_t>(at)].record;
    return true;
}

int64_t NDISimRecorder::CopyOut(const std::vector<uint8_t>& data, void* out, int64_t capacity)
{
    // The bytes of an older record may have been let go since the caller
    // asked for their size: then nothing is copied and the size is 0.
    const int64_t size = static_cast<int64_t>(data.size());
    if (out != nullptr && capacity > 0 && size > 0)
        std::memcpy(out, data.data(), static_cast<size_t>(std::min(size, capacity)));
    // The full size is answered even when less was copied: 3840 bytes into a capacity of 1000
    // copies 1000 and returns 3840. A call with a null out therefore asks for the size alone.
    return size;
}

int64_t NDISimRecorder::CopyVideoData(int64_t index, void* out, int64_t capacity)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const int64_t at = index - mFirstVideo;
    if (at < 0 || at >= static_cast<int64_t>(mVideos.size()))
        return -1;
    return CopyOut(mVideos[static_cast<size_t>(at)].data, out, capacity);
}

int64_t NDISimRecorder::CopyAudioData(int64_t index, void* out, int64_t capacity)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const int64_t at = index - mFirstAudio;
    if (at < 0 || at >= static_cast<int64_t>(mAudios.size()))
        return -1;
    return CopyOut(mAudios[static_cast<size_t>(at)].data, out, capacity);
}

void NDISimRecorder::GetLastCreate(ndisim_create_record* record)
{
    if (record == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    *record = mLastCreate;
}

// Answers the whole length without the terminator, so a result of capacity or more means the text
// was cut. "audio frame too large" into 8 bytes gives "audio f" and returns 21.
size_t NDISimRecorder::GetLastError(char* out, size_t capacity)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (out != nullptr && capacity > 0) {
        const size_t n = std::min(capacity - 1, mLastError.size());
        std::memcpy(out, mLastError.data(), n);
        out[n] = '\0';
    }
    return mLastError.size();
}
