#pragma once

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVFile.h"
#include "engine/queues/KTAVMediaBufferDelegate.h"
#include "engine/units/KTAVSink.h"
#include "portable-core/threads/CNoxThreadMutex.h"
#include "portable-core/threads/CNoxVideoStatistics.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// The recorder sink (sink type 2): the end of a recording chain. Encoded
// video on input pin 0 and AAC on pin 1 pass straight through to the
// multiplexer it owns, an MP4 multiplexer (filter type 12) that writes
// through this unit's file interface, or an MPEG-TS multiplexer (type 11)
// whose packets come back here and are written to the file.
//
// While initialised, a change of path, file name, type, track selection,
// GOP-cache flag or codec rebuilds the multiplexer on a short-lived thread
// that holds the recorder. No setup deletes a file: when the target exists,
// the file name takes " #2", " #3", ... ("Recording Full Path" tells the
// file actually written). After a failed rebuild, buffers are refused with
// ErrInvalidState until a rebuild succeeds.
class KTAVSinkRecorder : public KTAVSink, public KTAVMediaBufferDelegate, public KTAVFile {
public:
    static constexpr int32_t kSinkType = 2;

    explicit KTAVSinkRecorder(const KTAVSinkCreationDescriptor& descriptor);
    ~KTAVSinkRecorder() override;

    // Passthrough pins, the file and its multiplexer, the statistics; Paused
    // on success, deinitialised otherwise.
    KTAVResult Init() override;
    // Buffers refused, the multiplexer finished (with what it still held)
    // and released, the file closed.
    void Deinit() override;
    KTAVResult InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> pin, int pinIndex,
                                        KTAVMediaBufferPtr buffer) override;
    bool AcceptsVideo() override { return true; }
    bool AcceptsAudio() override { return true; }

    // The multiplexer's output: its first time stamp becomes the clip start
    // time when none was set; MPEG-TS packets are written to the file.
    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr& sender, const KTAVMediaBufferPtr& buffer) override;
    std::string GetDelegateName() override;

    // Path and file name joined by one "/", the suffix of a taken name, then
    // ".mp4", ".m4v" (video only), ".m4a" (audio only) or ".ts".
    std::string GetPath() const override;
    // Makes the folder with its parents when missing, then opens GetPath.
    KTAVResult Create(bool replace) override;
    KTAVResult Write(const void* data, size_t length, size_t* written) override;

    std::string GetRecordingPath() const;
    void SetRecordingPath(const std::string& path);
    std::string GetRecordingFilename() const;
    void SetRecordingFilename(const std::string& name);
    std::string GetRecordingType() const;
    // "MP4"/"mp4" and the MPEG-TS spellings; other texts change nothing.
    void SetRecordingType(const std::string& type);
    void SetRecordingMain(bool main);
    bool GetRecordingMain() const;
    // The unit's lookup name, which the pipeline sets and the MP4
    // multiplexer receives.
    std::string GetRecordingSessionId() const;
    std::string GetThumbnailPath() const;
    void SetThumbnailPath(const std::string& path);
    // 1 video and audio, 2 video only, 3 audio only.
    int64_t GetRecordingTrackSelection() const;
    void SetRecordingTrackSelection(int64_t selection);
    // Engine microseconds; -1 while none is known.
    int64_t GetRecordingClipStartTime() const;
    void SetRecordingClipStartTime(int64_t time);
    // Stored as 32 bits.
    void SetRecordingClipNumber(int64_t number);
    int64_t GetRecordingClipNumber() const;
    bool GetEnableGOPCache() const;
    void SetEnableGOPCache(bool enable);
    void SetEnableRecording(bool enable);
    bool GetEnableRecording() const;
    std::string GetRecordingVideoCodec() const;
    void SetRecordingVideoCodec(const std::string& codec);
    std::string GetRecordingAudioCodec() const;
    void SetRecordingAudioCodec(const std::string& codec);

    static const KVCMap* GetPropertyList();

private:
    // Rebuilds file and multiplexer; the restart's body too.
    KTAVResult SetupMultiplexer();
    // SetupMultiplexer on a thread of its own while initialised.
    void RestartAsync();
    static int64_t RestartThreadProc(void* user);
    // Deinitialises and drops the multiplexer; its last output is still
    // written. Called under the multiplexer mutex.
    void ReleaseMultiplexer();
    // The recorder's flag off, the multiplexer's left as it is.
    void StopAccepting();
    KTAVUnitPtr GetMultiplexer() const;
    void StoreMultiplexer(const KTAVUnitPtr& multiplexer);
    // The first suffix under which GetPath names no existing file; none for
    // a timeshift ring, which replaces its old file.
    void ChooseFreeSuffix();
    KTAVResult ForwardToMultiplexer(int pinIndex, KTAVMediaBufferPtr buffer);
    // Stores a text field; true when it changed.
    bool StoreText(std::string& field, const std::string& value);
    std::string ReadText(const std::string& field) const;

    // The text fields, the suffix and the track selection.
    mutable CNoxThreadMutex mFieldMutex{false};
    std::string mRecordingPath;
    std::string mFileName;
    std::string mRecordingType = kKTAVRecordingTypeMP4;
    std::string mThumbnailPath;
    int32_t mTrackSelection = 1;
    std::atomic<int32_t> mClipNumber{0};
    std::atomic<int64_t> mClipStartTime{-1};
    std::atomic<bool> mRecordingMain{true};
    // The file whose failed write was reported (under the field mutex).
    std::string mWriteFailurePath;
    std::string mVideoCodec = "H264";
    std::string mAudioCodec;
    std::atomic<bool> mGOPCacheEnabled{true};
    // 0: the plain file name; n >= 2: " #n" after it.
    int32_t mFileSuffix = 0;

    CNoxThreadMutex mMultiplexerMutex{true};
    // Guards only the pointer: the enable setter reads it without the
    // multiplexer mutex, which is taken before the recording-enable mutex.
    mutable CNoxThreadMutex mMultiplexerPointerMutex{false};
    KTAVUnitPtr mMultiplexer;
    std::atomic<bool> mMultiplexerWritesFile{false};
    // Compared with the sender of delivered buffers without the
    // multiplexer mutex, which a delivering mux thread must not wait for.
    std::atomic<const KTAVUnit*> mActiveMultiplexer{nullptr};
    std::atomic<const KTAVUnit*> mClosingMultiplexer{nullptr};
    // The last rebuild failed: buffers are refused.
    std::atomic<bool> mSetupFailed{false};

    mutable CNoxThreadMutex mRecordingEnableMutex{true};
    bool mRecordingEnabled = false;

    CNoxVideoStatistics mVideoStatistics;
};
