/*
 * Records video and audio buffers to a file through a multiplexer that it builds, owns and
 * replaces. Buffers enter at InputMediaBufferReceived and go on to the multiplexer; an MPEG-TS
 * multiplexer hands its output back to ReceiveMediaBuffer, which writes it, while an MP4
 * multiplexer gets the recorder itself as its output file. Changing the path, name, type, tracks,
 * codecs or GOP cache of an initialized recorder rebuilds the multiplexer and file on a separate
 * thread. mMultiplexerMutex keeps forwarding, rebuilding and Deinit apart; smaller mutexes guard
 * the text fields, the multiplexer pointer and the enable flag.
 */
#include "engine/recording/KTAVSinkRecorder.h"
#include "engine/core/KTAVConstantsFileNames.h"

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferReadLock.h"
#include "engine/containers/KTAVMultiplexerMP4Filter.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVRecordingControlInterface.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/threads/CNoxThread.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

const char* const kOrigin = "KTAVSinkRecorder";
constexpr int kLogLevelError = 0;
constexpr int32_t kMpegTsMultiplexerType = 11;
constexpr int32_t kMP4MultiplexerType = 12;
constexpr int32_t kStatisticsIntervalMs = 15000;

// The recording type a text names, or empty for none.
std::string NormalisedRecordingType(const std::string& type)
{
    // Matching is exact and case-sensitive. "ts" and "MPEG-TS" both give the MPEG-TS constant,
    // while a text such as "avi" falls through to the empty string, which SetRecordingType takes
    // as a sign to store nothing.
    if (type == kKTAVRecordingTypeMP4 || type == "mp4")
        return kKTAVRecordingTypeMP4;
    if (type == kKTAVRecordingTypeMPEGTS)
        return kKTAVRecordingTypeMPEGTS;
    for (const char* name : {"MPEG", "MPEG-TS", "TS", "mpeg", "mpeg-ts", "ts", "mpegts"})
        if (type == name)
            return kKTAVRecordingTypeMPEGTS;
    return {};
}

// What a restart thread holds: the recorder stays alive until it is done.
struct RestartJob {
    std::shared_ptr<KTAVSinkRecorder> recorder;
};

} // namespace

KTAVSinkRecorder::KTAVSinkRecorder(const KTAVSinkCreationDescriptor& descriptor)
    : KTAVSink("KTAVSinkRecorder", GetPropertyList(), descriptor, 2)
{
}

KTAVSinkRecorder::~KTAVSinkRecorder()
{
    // Virtual dispatch no longer reaches a derived class during destruction; the qualified name
    // makes plain that this class's Deinit is the one that runs.
    if (IsInitialized())
        KTAVSinkRecorder::Deinit();
}

const KVCMap* KTAVSinkRecorder::GetPropertyList()
{
    using S = KTAVSinkRecorder;
    // Built on the first call, on top of the base sink's list, and kept for the life of the
    // process. Read-only entries have a null setter. Writing a property runs the setter named
    // here, so on an initialized recorder a new value can start a rebuild.
    static const KVCMap* map =
        KVCMapBuilder<S>(KTAVSink::GetPropertyList())
            .String(kKTAVPropRecordingFullPath, KVCPropertyAccessReadOnly, nullptr, &S::GetPath)
            .String(kKTAVPropRecordingPath, KVCPropertyAccessReadWrite, &S::SetRecordingPath, &S::GetRecordingPath)
            .String(kKTAVPropRecordingFileName, KVCPropertyAccessReadWrite, &S::SetRecordingFilename,
                    &S::GetRecordingFilename)
            .String(kKTAVPropRecordingType, KVCPropertyAccessReadWrite, &S::SetRecordingType, &S::GetRecordingType)
            .Bool(kKTAVPropRecordingMain, KVCPropertyAccessReadWrite, &S::SetRecordingMain, &S::GetRecordingMain)
            .String(kKTAVPropRecordingSession, KVCPropertyAccessReadOnly, nullptr, &S::GetRecordingSessionId)
            .String(kKTAVPropRecordingThumbnailPath, KVCPropertyAccessReadWrite, &S::SetThumbnailPath,
                    &S::GetThumbnailPath)
            .Int(kKTAVPropTrackSelection, KVCPropertyAccessReadWrite, &S::SetRecordingTrackSelection,
                 &S::GetRecordingTrackSelection)
            .Int(kKTAVPropClipStartTime, KVCPropertyAccessReadWrite, &S::SetRecordingClipStartTime,
                 &S::GetRecordingClipStartTime)
            .Int(kKTAVPropClipNumber, KVCPropertyAccessReadWrite, &S::SetRecordingClipNumber,
                 &S::GetRecordingClipNumber)
            .Bool(kKTAVPropRecordingEnableGOPCache, KVCPropertyAccessReadWrite, &S::SetEnableGOPCache,
                  &S::GetEnableGOPCache)
            .Bool(kKTAVPropRecordingEnableRecording, KVCPropertyAccessReadWrite, &S::SetEnableRecording,
                  &S::GetEnableRecording)
            .String(kKTAVPropRecordingVideoCodec, KVCPropertyAccessReadWrite, &S::SetRecordingVideoCodec,
                    &S::GetRecordingVideoCodec)
            .String(kKTAVPropRecordingAudioCodec, KVCPropertyAccessReadWrite, &S::SetRecordingAudioCodec,
                    &S::GetRecordingAudioCodec)
            .Build();
    return map;
}

// Creates the pins, then the multiplexer with its file, and only then leaves the uninitialized
// state. A failure at either step goes through Deinit, which copes with a half-built recorder
// because ReleaseMultiplexer returns at once when there is no multiplexer.
KTAVResult KTAVSinkRecorder::Init()
{
    KTAVResult result = CreateInputPins(KTAVPinQueueModePassthrough);
    if (result.Succeeded())
        result = SetupMultiplexer();
    // A report the statistics cannot give is no reason to refuse the recording.
    if (result.Succeeded())
        mVideoStatistics.Start("KTAVSinkRecorder Video", kStatisticsIntervalMs, true);
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    else
        Deinit();
    return result;
}

// Returns a shared pointer copied under its own small mutex. The caller's copy keeps the unit
// alive even if a rebuild drops it meanwhile, and callers such as SetThumbnailPath need not wait
// for mMultiplexerMutex, which a rebuild holds until it is done.
KTAVUnitPtr KTAVSinkRecorder::GetMultiplexer() const
{
    CNoxThreadMutexLocker locker(mMultiplexerPointerMutex);
    return mMultiplexer;
}

void KTAVSinkRecorder::StoreMultiplexer(const KTAVUnitPtr& multiplexer)
{
    CNoxThreadMutexLocker locker(mMultiplexerPointerMutex);
    mMultiplexer = multiplexer;
}

// Callers hold mMultiplexerMutex. The shared pointer is cleared first so that nobody picks up a
// unit being closed, while the local copy keeps it alive until Deinit has returned.
void KTAVSinkRecorder::ReleaseMultiplexer()
{
    KTAVUnitPtr multiplexer = GetMultiplexer();
    if (!multiplexer)
        return;
    StoreMultiplexer(nullptr);
    mActiveMultiplexer.store(nullptr);
    // Asked of the child, so that it also holds while the recorder is destroyed.
    if (IsOwnerOf(*multiplexer))
        if (KTAVManager* manager = KTAVManager::GetInstance())
            manager->ReleaseUnit(multiplexer);
    // An MPEG-TS multiplexer hands over its last packets while it closes.
    mClosingMultiplexer.store(multiplexer.get());
    // While this runs, ReceiveMediaBuffer knows the sender by mClosingMultiplexer, as
    // mActiveMultiplexer is already null. Without it the last packets would be refused and the end
    // of the recording lost.
    multiplexer->Deinit();
    mClosingMultiplexer.store(nullptr);
    // Only now: what an MP4 multiplexer hands on while it closes is written already.
    mMultiplexerWritesFile.store(false);
}

void KTAVSinkRecorder::ChooseFreeSuffix()
{
    {
        CNoxThreadMutexLocker locker(mFieldMutex);
        mFileSuffix = 0;
        // The timeshift's ring files are buffers, made anew at every start:
        // what an old one holds is no recording to keep.
        if (mFileName.find(kKTAVTidebankFilePart) != std::string::npos)
            return;
    }
    // GetPath takes mFieldMutex itself, so the mutex is held only to store each candidate. With
    // "Show.mp4" and "Show #2.mp4" on disk, the first test finds the plain name and sets 2, the
    // second finds "#2" and sets 3, and the third finds nothing and leaves "Show #3.mp4".
    for (int32_t n = 2; NoxFile_PathExists(GetPath()); ++n) {
        CNoxThreadMutexLocker locker(mFieldMutex);
        mFileSuffix = n;
    }
}

// Closes the present multiplexer, opens the file and builds a new multiplexer from the stored
// settings. Init calls it directly and a settings change through RestartThreadProc. The old
// multiplexer goes first, since its closing still writes to the old file; after a later failure
// there is thus no old one to fall back on, and mSetupFailed makes writers see an error.
KTAVResult KTAVSinkRecorder::SetupMultiplexer()
{
    KTAVResult result = KTAVResult::Ok;
    CNoxThreadMutexLocker locker(mMultiplexerMutex);
    bool wasEnabled = false;
    {
        CNoxThreadMutexLocker enableLocker(mRecordingEnableMutex);
        // Read before StopAccepting clears it, and put back at the end so that a rebuild does not
        // change whether recording is on.
        wasEnabled = mRecordingEnabled;
    }
    // New buffers are refused; the multiplexer itself stays enabled until it
    // is closed, so that it still writes what it has queued.
    StopAccepting();
    ReleaseMultiplexer();

    const std::string path = GetRecordingPath();
    const std::string fileName = GetRecordingFilename();
    const std::string type = GetRecordingType();
    if (path.size() <= 2 || fileName.size() < 2)
        KTAVAssertionFailed();
    if (type != kKTAVRecordingTypeMP4 && type != kKTAVRecordingTypeMPEGTS)
        result = KTAVResult::ErrInvalidFormat;

    KTAVManager* manager = KTAVManager::GetInstance();
    if (result.Succeeded() && manager == nullptr)
        result = KTAVResult::ErrNotInitialized;
    if (result.Succeeded()) {
        // A finished recording under the same name stays where it is.
        ChooseFreeSuffix();
        // The file is opened before the multiplexer exists because InitWithOutputFile is handed
        // this recorder as its file. The suffix has to be settled before that, as Create is asked
        // here to replace.
        result = Create(true);
    }
    KTAVUnitPtr multiplexer;
    if (result.Succeeded()) {
        KTAVFilterCreationDescriptor descriptor;
        if (type == kKTAVRecordingTypeMP4) {
            descriptor.filterType = kMP4MultiplexerType;
            result = manager->CreateFilter(descriptor, multiplexer, GetSelf(), false);
            if (result.Succeeded() && multiplexer) {
                // These are set before InitWithOutputFile so that the multiplexer starts out with
                // them. A later change of track selection, codec or GOP cache is not passed to the
                // running unit; its setter asks for a rebuild, which comes through here again.
                multiplexer->SetIntProperty(kKTAVPropTrackSelection, GetRecordingTrackSelection());
                multiplexer->SetStringProperty(kKTAVPropRecordingVideoCodec, GetRecordingVideoCodec());
                // The multiplexer's audio codec is a number: this text leaves it as it is.
                multiplexer->SetStringProperty(kKTAVPropRecordingAudioCodec, GetRecordingAudioCodec());
                multiplexer->SetBoolProperty(kKTAVPropRecordingEnableGOPCache, GetEnableGOPCache());
                multiplexer->SetLookupName(GetLookupName());
                auto mp4 = std::dynamic_pointer_cast<KTAVMultiplexerMP4Filter>(multiplexer);
                auto self = std::dynamic_pointer_cast<KTAVSinkRecorder>(GetSelf());
                if (mp4 && self) {
                    // The full path: the writer keeps its recovery tables beside the file.
                    result = mp4->InitWithOutputFile(KTAVFileInterfacePtr(self), GetPath());
                    // From here on the MP4 multiplexer writes through the file interface, and the
                    // flag keeps ReceiveMediaBuffer from writing the same data a second time.
                    if (result.Succeeded())
                        mMultiplexerWritesFile.store(true);
                } else if (mp4) {
                    KTAVAssertionFailed();
                    result = KTAVResult::ErrInvalidState;
                }
            }
        } else {
            descriptor.filterType = kMpegTsMultiplexerType;
            // Its threaded pins make a writer wait for room rather than drop a
            // random buffer of the recording.
            descriptor.blockingInput = true;
            result = manager->CreateFilter(descriptor, multiplexer, GetSelf(), true);
        }
    }
    // Stored whatever the result, so that a unit that was created but failed to initialize is
    // still closed and released by the next ReleaseMultiplexer. Until then mSetupFailed keeps
    // buffers away from it.
    StoreMultiplexer(multiplexer);
    // The path is read after the multiplexer has been stored, while SetThumbnailPath stores the
    // path before it looks for the multiplexer. Whichever thread is first, the new unit ends up
    // with the latest path.
    if (multiplexer)
        multiplexer->SetStringProperty(kKTAVPropRecordingThumbnailPath, GetThumbnailPath());
    if (result.Succeeded() && multiplexer) {
        // Set before the output pin is connected, so that the very first buffer handed back is
        // recognised as this recorder's own.
        mActiveMultiplexer.store(multiplexer.get());
        auto self = std::dynamic_pointer_cast<KTAVSinkRecorder>(GetSelf());
        result = multiplexer->ConnectOutputPin(0, std::shared_ptr<KTAVMediaBufferDelegate>(self));
        // A rebuild while recording: the new multiplexer runs as its recorder
        // does, else it would take no buffer.
        if (result.Succeeded() && GetUnitState() == KTAVUnitStateRunning)
            result = multiplexer->SetUnitState(KTAVUnitStateRunning);
    }
    // Set before recording is switched back on. ForwardToMultiplexer reads it under
    // mMultiplexerMutex, still held here, so a waiting writer sees the outcome of the whole
    // rebuild.
    mSetupFailed.store(!result.Succeeded());
    // Besides restoring the flag, this passes it to the new multiplexer, which has not been told
    // of it yet.
    SetEnableRecording(wasEnabled);
    return result;
}

int64_t KTAVSinkRecorder::RestartThreadProc(void* user)
{
    // Takes over the job, and with it a reference to the recorder. It is declared before the
    // locker and so destroyed after it: if this is the last reference, the mutex is unlocked
    // before the recorder that contains it goes away.
    std::unique_ptr<RestartJob> job(static_cast<RestartJob*>(user));
    KTAVSinkRecorder& recorder = *job->recorder;
    // Taken before the state is tested. Deinit stores its state first and then waits for this
    // mutex, so either the test sees it, or the rebuild finishes and Deinit tears the result down.
    // SetupMultiplexer locks the same mutex again, so it has to be recursive.
    CNoxThreadMutexLocker locker(recorder.mMultiplexerMutex);
    // A Deinit that came first leaves nothing to rebuild.
    if (!recorder.IsInitialized())
        return 0;
    (void)recorder.SetupMultiplexer();
    return 0;
}

// Rebuilds on a thread of its own, so a setter returns without waiting for the old multiplexer to
// close. Each call starts one thread; the rebuilds take turns on mMultiplexerMutex, and each uses
// the settings stored at the time it runs. Setting path and then name may therefore rebuild twice.
void KTAVSinkRecorder::RestartAsync()
{
    auto self = std::dynamic_pointer_cast<KTAVSinkRecorder>(GetSelf());
    if (!self) {
        KTAVAssertionFailed();
        return;
    }
    auto* thread = new CNoxThread(true);
    auto* job = new RestartJob{std::move(self)};
    // Once started, the job belongs to RestartThreadProc and is not touched here. If the start
    // fails, both objects are deleted here and buffers are refused, as the multiplexer in place no
    // longer matches the settings.
    if (!thread->Start(&KTAVSinkRecorder::RestartThreadProc, job, nullptr)) {
        delete job;
        delete thread;
        mSetupFailed.store(true);
        RelayLoggerPrintf(GetGlobalRelayLogger(), kOrigin, kLogLevelError, "No thread for a recording restart");
    }
}

void KTAVSinkRecorder::StopAccepting()
{
    // Unlike SetEnableRecording, this changes the recorder's own flag only and leaves the
    // multiplexer's property alone.
    CNoxThreadMutexLocker locker(mRecordingEnableMutex);
    mRecordingEnabled = false;
}

// The order matters. Flag and state are changed before waiting for mMultiplexerMutex, so that new
// buffers are turned away and a rebuild not yet begun gives up.
void KTAVSinkRecorder::Deinit()
{
    StopAccepting();
    StoreUnitState(KTAVUnitStateUninitialized);
    mVideoStatistics.Stop();
    {
        CNoxThreadMutexLocker locker(mMultiplexerMutex);
        // Again: a rebuild that was under way has put back the flag it found.
        StopAccepting();
        ReleaseMultiplexer();
        mSetupFailed.store(false);
    }
    // The file is closed only after ReleaseMultiplexer, since a closing multiplexer still writes
    // its last data to it.
    KTAVFile::Close();
    KTAVSink::Deinit();
}

KTAVResult KTAVSinkRecorder::ForwardToMultiplexer(int pinIndex, KTAVMediaBufferPtr buffer)
{
    // Held during the write as well, so a rebuild or Deinit cannot close the multiplexer under a
    // writer. A buffer that arrives during a rebuild waits here and goes to the new multiplexer.
    CNoxThreadMutexLocker locker(mMultiplexerMutex);
    // After a failed rebuild the buffers would be lost while reported as
    // taken: they are refused until a rebuild succeeds.
    if (mSetupFailed.load())
        return KTAVResult::ErrInvalidState;
    KTAVUnitPtr multiplexer = GetMultiplexer();
    // Deinit leaves neither a multiplexer nor the failure flag, so a late buffer that passed the
    // earlier checks is dropped and reported as Ok.
    if (!multiplexer)
        return KTAVResult::Ok;
    return multiplexer->WriteBufferToInputPin(pinIndex, std::move(buffer));
}

KTAVResult KTAVSinkRecorder::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin>, int pinIndex,
                                                      KTAVMediaBufferPtr buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() != KTAVUnitStateRunning || !GetEnableRecording())
        return KTAVResult::ErrInvalidState;
    // Pin 0 carries video and pin 1 audio. Selection 3 records audio only and refuses pin 0;
    // selection 2 records video only and refuses pin 1; any other value lets both through. GetPath
    // chooses the file ending by the same values.
    const int64_t selection = GetRecordingTrackSelection();
    switch (pinIndex) {
    case 0:
        if (selection == 3)
            return KTAVResult::ErrInvalidState;
        // Counted before forwarding, so the statistics include buffers that the multiplexer then
        // refuses. A null buffer is not counted but is still passed on.
        if (buffer)
            mVideoStatistics.AddSample(1, static_cast<int32_t>(buffer->GetDataSize()));
        return ForwardToMultiplexer(0, std::move(buffer));
    case 1:
        if (selection == 2)
            return KTAVResult::ErrInvalidState;
        return ForwardToMultiplexer(1, std::move(buffer));
    default:
        return KTAVResult::Ok;
    }
}

KTAVResult KTAVSinkRecorder::ReceiveMediaBuffer(const KTAVUnitPtr& sender, const KTAVMediaBufferPtr& buffer)
{
    // The multiplexer's own output is what it took while recording was on:
    // it is written also after the switch-off, while the multiplexer closes.
    const KTAVUnit* from = sender.get();
    const bool ours = from != nullptr && (from == mActiveMultiplexer.load() || from == mClosingMultiplexer.load());
    // A buffer from any other sender is not written: it is dropped with Ok while recording is on,
    // and refused otherwise.
    if (!ours)
        return IsInitialized() && GetEnableRecording() ? KTAVResult::Ok : KTAVResult::ErrInvalidState;
    if (!buffer)
        return KTAVResult::Ok;
    // The exchange succeeds only while the clip start time is -1, so the first buffer sets it and
    // later ones leave it. With timestamps 5000000 and 5040000 it stays 5000000. It comes before
    // the MP4 return below, so both file types get a start time.
    int64_t none = -1;
    mClipStartTime.compare_exchange_strong(none, buffer->GetTimestamp().GetMicroseconds());
    if (mMultiplexerWritesFile.load())
        return KTAVResult::Ok;
    CNoxThreadMutexLocker locker(mMutex);
    std::shared_ptr<KTAVBufferRAM> ram;
    KTAVResult result = KTAVResult::Ok;
    // Must stay in scope until Write has returned, as the data pointer belongs to the locked
    // buffer. A failure to lock is reported through result.
    KTAVMediaBufferReadLock lock(buffer, &ram, &result);
    if (!result.Succeeded())
        return result;
    if (!ram || ram->GetData() == nullptr)
        return KTAVResult::ErrNullPointer;
    return Write(ram->GetData(), static_cast<size_t>(ram->GetSize()), nullptr);
}

std::string KTAVSinkRecorder::GetDelegateName()
{
    return GetFriendlyName();
}

std::string KTAVSinkRecorder::GetPath() const
{
    // The whole path is put together under one lock, so that name, suffix, type and selection
    // belong together. Name "News" with suffix 3 and selection 2 gives "News #3.m4v" for MP4; for
    // MPEG-TS the selection does not matter and it is "News #3.ts".
    CNoxThreadMutexLocker locker(mFieldMutex);
    std::string path = NoxFile_CombinePath(mRecordingPath, mFileName);
    if (mFileSuffix >= 2)
        path += " #" + std::to_string(mFileSuffix);
    if (mRecordingType == kKTAVRecordingTypeMPEGTS)
        return path + ".ts";
    if (mTrackSelection == 3)
        return path + ".m4a";
    if (mTrackSelection == 2)
        return path + ".m4v";
    return path + ".mp4";
}

KTAVResult KTAVSinkRecorder::Create(bool replace)
{
    CNoxThreadMutexLocker locker(mMutex);
    const std::string folder = GetRecordingPath();
    if (folder.size() <= 2)
        KTAVAssertionFailed();
    if (!NoxFile_DirectoryExists(folder) && !NoxFile_CreateDirectory(folder, true))
        return KTAVResult::ErrCouldNotOpenFile;
    // The C standard allows setvbuf only before any other operation on a stream. A file that was
    // already open and is not being replaced may have been written to, so its buffering is left
    // alone.
    const bool wasOpen = !replace && IsOpen();
    const KTAVResult result = KTAVFile::Create(replace);
    // Unbuffered: a write that the disk refuses fails as that write, and no
    // bytes of earlier samples wait in a buffer that could be lost with it.
    if (result.Succeeded() && !wasOpen)
        if (FILE* stream = mStream.load())
            setvbuf(stream, nullptr, _IONBF, 0);
    return result;
}

KTAVResult KTAVSinkRecorder::Write(const void* data, size_t length, size_t* written)
{
    // Cleared so that a nonzero value afterwards comes from this write and not from an earlier
    // call.
    errno = 0;
    const KTAVResult result = KTAVFile::Write(data, length, written);
    // A full disk, a file grown past its limit or an I/O error ends the
    // recording: recording control stops it as a normal stop.
    if (result.Succeeded())
        return result;
    // Saved at once, because GetPath and the calls after it may change errno. If it is still 0,
    // the report says "write failed" instead of an error text.
    const int error = errno;
    const std::string path = GetPath();
    {
        // Once for each file.
        CNoxThreadMutexLocker locker(mFieldMutex);
        // Failures repeat with every further buffer, so the path last reported is remembered. A
        // rebuild that moves to another file has a different path, and its first failure is
        // reported again.
        if (mWriteFailurePath == path)
            return result;
        mWriteFailurePath = path;
    }
    KTAVRecordingControlInterface::Get().ReportRecordingWriteFailure(path,
                                                                     error != 0 ? std::strerror(error) : "write failed");
    return result;
}

bool KTAVSinkRecorder::StoreText(std::string& field, const std::string& value)
{
    // Comparison and assignment share one lock, so of two threads setting the same new text only
    // one gets true. The setters rebuild on true alone, which keeps an unchanged value from
    // cutting the recording into another file.
    CNoxThreadMutexLocker locker(mFieldMutex);
    if (field == value)
        return false;
    field = value;
    return true;
}

// Takes the member by reference and copies it only once the lock is held; a caller must not pass a
// copy made outside the lock.
std::string KTAVSinkRecorder::ReadText(const std::string& field) const
{
    CNoxThreadMutexLocker locker(mFieldMutex);
    return field;
}

std::string KTAVSinkRecorder::GetRecordingPath() const { return ReadText(mRecordingPath); }
std::string KTAVSinkRecorder::GetRecordingFilename() const { return ReadText(mFileName); }
std::string KTAVSinkRecorder::GetRecordingType() const { return ReadText(mRecordingType); }
std::string KTAVSinkRecorder::GetThumbnailPath() const { return ReadText(mThumbnailPath); }
std::string KTAVSinkRecorder::GetRecordingVideoCodec() const { return ReadText(mVideoCodec); }
std::string KTAVSinkRecorder::GetRecordingAudioCodec() const { return ReadText(mAudioCodec); }

void KTAVSinkRecorder::SetRecordingPath(const std::string& path)
{
    // StoreText stands first so that the value is kept in any case. Before Init nothing is
    // rebuilt, as Init's SetupMultiplexer reads the stored value; the other setters that use
    // RestartAsync follow the same pattern.
    if (StoreText(mRecordingPath, path) && IsInitialized())
        RestartAsync();
}

void KTAVSinkRecorder::SetRecordingFilename(const std::string& name)
{
    if (StoreText(mFileName, name) && IsInitialized())
        RestartAsync();
}

void KTAVSinkRecorder::SetRecordingType(const std::string& type)
{
    if (type != kKTAVRecordingTypeMP4 && type != kKTAVRecordingTypeMPEGTS)
        KTAVAssertionFailed();
    const std::string normalised = NormalisedRecordingType(type);
    if (!normalised.empty() && StoreText(mRecordingType, normalised) && IsInitialized())
        RestartAsync();
}

void KTAVSinkRecorder::SetRecordingMain(bool main) { mRecordingMain.store(main); }
bool KTAVSinkRecorder::GetRecordingMain() const { return mRecordingMain.load(); }
std::string KTAVSinkRecorder::GetRecordingSessionId() const { return GetLookupName(); }

void KTAVSinkRecorder::SetThumbnailPath(const std::string& path)
{
    // Needs no rebuild: the running multiplexer takes the new path directly, and a later one gets
    // the stored path from SetupMultiplexer.
    StoreText(mThumbnailPath, path);
    if (KTAVUnitPtr multiplexer = GetMultiplexer())
        multiplexer->SetStringProperty(kKTAVPropRecordingThumbnailPath, path);
}

int64_t KTAVSinkRecorder::GetRecordingTrackSelection() const
{
    CNoxThreadMutexLocker locker(mFieldMutex);
    return mTrackSelection;
}

void KTAVSinkRecorder::SetRecordingTrackSelection(int64_t selection)
{
    bool changed = false;
    {
        CNoxThreadMutexLocker locker(mFieldMutex);
        // Compared after narrowing to 32 bits, which is the form that is stored. A real change
        // needs a rebuild, since the file ending and the multiplexer's tracks both depend on it.
        changed = mTrackSelection != static_cast<int32_t>(selection);
        mTrackSelection = static_cast<int32_t>(selection);
    }
    if (changed && IsInitialized())
        RestartAsync();
}

int64_t KTAVSinkRecorder::GetRecordingClipStartTime() const { return mClipStartTime.load(); }
// Storing -1 lets the next buffer from the multiplexer set the start time afresh; any other value
// stays until it is set again.
void KTAVSinkRecorder::SetRecordingClipStartTime(int64_t time) { mClipStartTime.store(time); }
void KTAVSinkRecorder::SetRecordingClipNumber(int64_t number) { mClipNumber.store(static_cast<int32_t>(number)); }
int64_t KTAVSinkRecorder::GetRecordingClipNumber() const { return mClipNumber.load(); }
bool KTAVSinkRecorder::GetEnableGOPCache() const { return mGOPCacheEnabled.load(); }

void KTAVSinkRecorder::SetEnableGOPCache(bool enable)
{
    // The exchange stores and returns the old value in one step, so when two threads set the same
    // new value only one of them starts a rebuild.
    if (mGOPCacheEnabled.exchange(enable) != enable && IsInitialized())
        RestartAsync();
}

void KTAVSinkRecorder::SetEnableRecording(bool enable)
{
    // Held while the multiplexer is told, so that with two callers at once the flag and the
    // multiplexer's property end on the same value. Without a multiplexer only the flag changes,
    // and SetupMultiplexer passes it on later.
    CNoxThreadMutexLocker locker(mRecordingEnableMutex);
    mRecordingEnabled = enable;
    if (KTAVUnitPtr multiplexer = GetMultiplexer())
        multiplexer->SetBoolProperty(kKTAVPropRecordingEnableMultiplexer, enable);
}

bool KTAVSinkRecorder::GetEnableRecording() const
{
    CNoxThreadMutexLocker locker(mRecordingEnableMutex);
    return mRecordingEnabled;
}

void KTAVSinkRecorder::SetRecordingVideoCodec(const std::string& codec)
{
    if (StoreText(mVideoCodec, codec) && IsInitialized())
        RestartAsync();
}

void KTAVSinkRecorder::SetRecordingAudioCodec(const std::string& codec)
{
    if (StoreText(mAudioCodec, codec) && IsInitialized())
        RestartAsync();
}
