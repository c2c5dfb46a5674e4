/*
 * Starts and stops recordings on the manager's preview pipeline and turns the stopped files into
 * named recordings with metadata. A start adds a main recorder and then a sub-recorder, and takes
 * back what it added if either fails; a stop removes the sub-recorders first and the main recorder
 * last, then trims and names the files. Starts, stops and the adding of a commentary source hold
 * the manager's recording mutex, while mMutex guards the current path and the operations pointer.
 * The timeshift state links the two halves: a start from the buffer sets 3, and the stop reads 3
 * to decide how the files are cut.
 */
#include "engine/recording/KTAVRecordingControl.h"
#include "engine/core/KTAVConstantsUnitTypes.h"

#include "engine/buffers/KTAVNameTables.h"
#include "engine/codecs/KTAVVideoEncoder.h"
#include "engine/containers/MP4Helper.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVFileLogger.h"
#include "engine/core/KTAVTimestamp.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVRecordingServicesInterface.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "engine/recording/KTAVRecordingHelper.h"
#include "engine/recording/KTAVRecordingPipelineInterface.h"
#include "engine/units/KTAVUnit.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/files/NoxFile.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "portable-core/time/NoxWallClock.h"

#include <algorithm>
#include <chrono>
#include <thread>

using KTAV_Recording::KTAVRecordingMetaData;

namespace {

// Recorder types as AddRecorder takes them. They come in pairs: a main recorder of type 1 is
// accompanied by sub-recorders of type 2, a timeshift main recorder of type 3 by sub-recorders of
// type 4.
constexpr int32_t kOrdinaryRecording = 1;
constexpr int32_t kSubRecording = 2;
constexpr int32_t kTimeshiftRecording = 3;
constexpr int32_t kTimeshiftSubRecording = 4;
// The content type is separate from the recorder type: a commentary recorder has type 2 or 4 but
// always content type 2, which is how StopLiveCommentaryRecording finds it again.
constexpr int32_t kMainContentType = 1;
constexpr int32_t kLiveCommentaryContentType = 2;
constexpr int64_t kThumbnailPollMs = 100;
const char* const kStopBannerRule = "====================================================================";

// The engine's own: the manager, the conversion worker, real clocks and threads.
class EngineControlOperations final : public KTAVRecordingControlOperations {
public:
    KTAVResult StartRecordingFromTimeshiftBuffer(const std::string& path) override
    {
        return KTAVManager::GetInstance()->StartRecordingFromTimeshiftBuffer(path);
    }
    KTAVResult RestartTimeshiftAsync() override { return KTAVManager::GetInstance()->RestartTimeshiftAsync(); }
    void LeaveTimeshiftPlayback() override
    {
        KTAVManager* manager = KTAVManager::GetInstance();
        manager->SetPlaybackLive(true);
        manager->StopPlaybackPipeline(true);
        manager->UpdateDeviceStandby(false, true);
        manager->SetTimeshiftPlaybackActive(false);
    }
    KTAVResult StartConversion(const std::string& folder) override
    {
        return KTAVRecordingServicesInterface::Get().StartRecordingConversion(folder);
    }
    int64_t TimeOfDaySeconds() override { return GetTimeOfDaySeconds(); }
    int64_t WallClockMilliseconds() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    void SleepMilliseconds(int64_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    // Nothing joins this thread, so the work must own what it uses, by value or shared pointer, or
    // refer to objects that outlive it.
    void RunDetached(std::function<void()> work) override { std::thread(std::move(work)).detach(); }
};

// Gives null both for a null unit and for a unit that is not a recording pipeline, so callers need
// a single check.
KTAVRecordingPipelineInterface* AsRecordingPipeline(const KTAVUnitPtr& unit)
{
    return dynamic_cast<KTAVRecordingPipelineInterface*>(unit.get());
}

} // namespace

KTAVRecordingControl::KTAVRecordingControl(KTAVManager* manager)
    : mManager(manager),
      mRestartHelper(std::make_shared<KTAVRecordingRestartHelper>()),
      mOperations(std::make_shared<EngineControlOperations>())
{
    mRestartHelper->SetManager(manager);
}

KTAVRecordingControl::~KTAVRecordingControl() = default;

KTAVRecordingControl& KTAVRecordingControl::Install()
{
    // Allocated once and never freed, so detached work that captured the instance can still use it
    // late in the life of the process. The static's initialisation also makes concurrent first
    // calls share one instance.
    static KTAVRecordingControl* const sControl = new KTAVRecordingControl(KTAVManager::GetInstance());
    KTAVRecordingControlInterface::Install(sControl);
    return *sControl;
}

std::shared_ptr<KTAVRecordingControlOperations> KTAVRecordingControl::MakeEngineOperations()
{
    return std::make_shared<EngineControlOperations>();
}

// A swap does not disturb work in progress: starts, stops and thumbnail threads hold their own
// shared pointer from GetOperations, so they finish with the operations they began with.
void KTAVRecordingControl::SetOperations(std::shared_ptr<KTAVRecordingControlOperations> operations)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mOperations = operations ? std::move(operations) : std::make_shared<EngineControlOperations>();
}

std::shared_ptr<KTAVRecordingControlOperations> KTAVRecordingControl::GetOperations() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOperations;
}

// The raw interface pointer is a view into the returned unit and owns nothing. It is written in
// every case, and is null exactly when the returned unit is null, so testing either one is enough.
std::shared_ptr<KTAVUnit> KTAVRecordingControl::GetPreviewPipeline(KTAVRecordingPipelineInterface** pipeline) const
{
    KTAVUnitPtr unit = mManager->GetPreviewPipeline();
    *pipeline = AsRecordingPipeline(unit);
    return *pipeline != nullptr ? unit : nullptr;
}

std::string KTAVRecordingControl::GetCurrentRecordingFullPath() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCurrentRecordingPath;
}

void KTAVRecordingControl::SetCurrentRecordingFullPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mCurrentRecordingPath = path;
}

// Only the folder part is dropped, the extension stays: "a/take.mp4" becomes "take.mp4.png" in the
// temporary folder. The name depends on the path as given, so deleting a thumbnail needs the path
// the recording had when the snapshot was requested, not the one it gets at the stop.
std::string KTAVRecordingControl::GetRecordingThumbnailPath(const std::string& recordingPath)
{
    const std::string folder = KTAVManager::GetInstance()->GetEngineSettings().tmpFolder;
    if (!NoxFile_DirectoryExists(folder))
        KTAVAssertionFailed();
    return NoxFile_CombinePath(folder, NoxFile_GetFileName(recordingPath) + ".png");
}

void KTAVRecordingControl::DeleteRecordingThumbnail(const std::string& recordingPath)
{
    const std::string thumbnail = GetRecordingThumbnailPath(recordingPath);
    if (NoxFile_Exists(thumbnail))
        NoxFile_Delete(thumbnail);
}

// Runs in three stages: record the old start time, state and recorder IDs; add the main recorder
// and then the sub-recorder; on success publish path, thumbnail and registration, on failure
// restore what was recorded. An ordinary start while the timeshift is running leaves early and
// adds no recorder here.
KTAVResult KTAVRecordingControl::StartRecordingInternal(const std::vector<KTAVSourceDescriptor>& sources, int32_t type,
                                                        const std::string& name,
                                                        const KTAVRecordingMetaData& metadata, bool isRestart)
{
    // Starts and stops from the application, the restart helper's queue and
    // a failed write do not interleave.
    CNoxThreadMutexLocker locker(mManager->GetRecordingMutex());
    // Set before any recorder exists. A successful start returns with the flag still set, while
    // the rollback at the end clears it.
    if (type == kTimeshiftRecording)
        mRestartHelper->SetTimeshiftStarting(true);
    KTAVRecordingPipelineInterface* pipeline = nullptr;
    const KTAVUnitPtr pipelineUnit = GetPreviewPipeline(&pipeline);
    if (!pipelineUnit) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (!mManager->IsInitialized())
        KTAVAssertionFailed();
    // Fetched once, so the whole start uses one set of operations even if SetOperations is called
    // meanwhile.
    const std::shared_ptr<KTAVRecordingControlOperations> operations = GetOperations();

    KTAVSourceDescriptor mainDescriptor;
    mManager->FindMainSourceDescriptor(pipelineUnit->GetObjectID(), mainDescriptor)
        .LogIfFailed("GetMainSourceForPipeline");
    // The exchange sets the new time and keeps the old one for the rollback. It comes before the
    // buffer branch so that a recording taken from the buffer has its own start time too.
    const int64_t previousStartTime = mRecordingStartTime.exchange(operations->TimeOfDaySeconds());
    // States as this class uses them: 0 after a stop of the main recording, 1 set by a start that
    // adds recorders, 2 tested as a running timeshift, 3 set when an ordinary recording is taken
    // from the timeshift buffer.
    const int64_t previousState = mManager->GetTimeshiftState();

    // With state 2, a start of type 1 moves to state 3. The stop later sees 3 and adds the buffer
    // position to the clip start, so the state has to change before the operation is called.
    if (type == kOrdinaryRecording && previousState == 2) {
        // A recording from the timeshift buffer: the timeshift makes its own
        // file, thumbnail and log lines.
        mManager->SetTimeshiftState(3, false);
        mRestartHelper->SetTimeshiftEntryMetaData(metadata);
        return operations->StartRecordingFromTimeshiftBuffer(KTAVManager::GetRecordingFilePrefix(kOrdinaryRecording));
    }

    mManager->SetTimeshiftState(1, type == kTimeshiftRecording);
    // An empty source list means the pipeline's main source. StartTimeshiftRecording and the
    // registrations made with {} rely on this.
    const std::vector<KTAVSourceDescriptor> recorded =
        sources.empty() ? std::vector<KTAVSourceDescriptor>{mainDescriptor} : sources;
    KTAVUnitPtr mainSource;
    if (!mManager->FindSource(0, 1, mainSource, pipelineUnit).Succeeded() || !mainSource)
        KTAVAssertionFailed();
    // Both AddRecorder calls below get this same value, so a timeshift's main and sub-recorder
    // share one starting point. The other types pass -1 instead of a time.
    const KTAVTimestamp startTime = type == kTimeshiftRecording ? KTAVTimestamp::Now() : KTAVTimestamp(-1);

    // The recordings this start adds, so that a failed start leaves none behind.
    std::vector<std::string> before;
    for (const KTAVRecordingMetaData& recording : pipeline->GetRecordings())
        before.push_back(recording.mMisc.mRecordingID);

    // The sub-recorder is tried only after the main recorder was added; its result replaces the
    // first one, so a failure of either leads to the same rollback.
    KTAVResult result = pipeline->AddRecorder(recorded, type, kMainContentType, name, startTime);
    if (result.Succeeded()) {
        KTAVSourceDescriptor subDescriptor;
        std::vector<KTAVSourceDescriptor> subSources;
        // LogIfFailed returns true on failure. If the main source cannot be found, the
        // sub-recorder is still requested, with an empty source list.
        if (!mManager->FindMainSourceDescriptor(pipelineUnit->GetObjectID(), subDescriptor)
                 .LogIfFailed("GetMainSourceForPipeline"))
            subSources.push_back(subDescriptor);
        result = pipeline->AddRecorder(subSources, type == kTimeshiftRecording ? kTimeshiftSubRecording : kSubRecording,
                                       kMainContentType, std::string(), startTime);
    }
    const std::shared_ptr<KTAVFileLogger> logger = mManager->GetFileLogger();
    if (result.Succeeded() && logger)
        mManager->StartRecordingLogFile(type, name);
    std::string mainPath;
    // Without a main path the start still succeeds, but the current path stays as it was and no
    // thumbnail is scheduled.
    if (result.Succeeded() && pipeline->GetMainRecordingFullPath(&mainPath)) {
        SetCurrentRecordingFullPath(mainPath);
        ScheduleRecordingThumbnail(pipelineUnit, kThumbnailDelayMs);
    }
    if (result.Succeeded()) {
        mManager->DumpActiveUnits();
        // The caller's own source list is registered, not the resolved one, so an empty list stays
        // empty there. A restart leaves the helper's registrations as they are.
        if (!isRestart)
            mRestartHelper->RegisterRecording(sources, type, name, metadata);
        return result;
    }

    result.LogIfFailed("AddRecorder");
    if (logger)
        logger->Close();
    // A half-made start would keep recording while reporting a failure:
    // the recorders it made go again and the state is put back.
    for (const KTAVRecordingMetaData& recording : pipeline->GetRecordings()) {
        const std::string& id = recording.mMisc.mRecordingID;
        // Comparing with the IDs taken before the start spares recorders that already ran. If A
        // existed, the main recorder B was added and the sub-recorder failed, the list holds A and
        // B: B is removed and A goes on.
        if (std::find(before.begin(), before.end(), id) == before.end())
            pipeline->RemoveRecorder(id);
    }
    // State and start time go back together. A failed first start, for example, returns from state
    // 1 to 0 and from the new time to 0, so GetRecordingStartTime does not report a recording that
    // never began.
    mManager->SetTimeshiftState(previousState, type == kTimeshiftRecording);
    mRecordingStartTime.store(previousStartTime);
    if (type == kTimeshiftRecording)
        mRestartHelper->SetTimeshiftStarting(false);
    return result;
}

KTAVResult KTAVRecordingControl::StartTimeshiftRecording()
{
    return StartRecordingInternal({}, kTimeshiftRecording, std::string(), KTAVRecordingMetaData(), false);
}

// The empty ID selects the main recording, and with it all its sub-recorders.
void KTAVRecordingControl::StopTimeshiftRecording(bool timeshiftWasRunning, bool isRestart)
{
    StopRecordingInternal(std::string(), timeshiftWasRunning, KTAVRecordingMetaData(), isRestart);
}

KTAVResult KTAVRecordingControl::AddLiveCommentarySource()
{
    CNoxThreadMutexLocker locker(mManager->GetRecordingMutex());
    const int64_t state = mManager->GetTimeshiftState();
    // Commentary needs a recording to belong to, so states 1 to 3 are accepted and 0 is refused,
    // as is any call while the setting is off.
    if (!mManager->GetEngineSettings().isLiveCommentaryActivated || state < 1 || state > 3)
        return KTAVResult::ErrInvalidState;
    KTAVRecordingPipelineInterface* pipeline = nullptr;
    const KTAVUnitPtr pipelineUnit = GetPreviewPipeline(&pipeline);
    if (!pipelineUnit) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const std::string pipelineID = pipelineUnit->GetObjectID();
    KTAVSourceDescriptor commentary;
    KTAVResult found = mManager->FindLiveCommentarySourceDescriptor(pipelineID, commentary);
    // The source is added to the preview on first use and then looked up again; a source that is
    // already there is reused. Only the second lookup's failure ends the call.
    if (!found.Succeeded()) {
        mManager->AddPreviewLiveCommentarySource();
        found = mManager->FindLiveCommentarySourceDescriptor(pipelineID, commentary);
    }
    if (found.LogIfFailed("AddLiveCommentarySource"))
        return found;

    // The main recording's sound carries the commentary too.
    const std::string mainID = pipeline->GetMainRecordingID();
    KTAVUnitPtr videoEncoder;
    KTAVUnitPtr audioEncoder;
    // The mixer change is optional: when the main recorder's audio encoder or the main source is
    // not found, the routing stays as it is and the commentary recorder is still added.
    if (pipeline->FindRecordingEncoders(mainID, &videoEncoder, &audioEncoder) && audioEncoder) {
        KTAVSourceDescriptor mainDescriptor;
        if (mManager->FindMainSourceDescriptor(pipelineID, mainDescriptor).Succeeded())
            pipeline->ConfigureAudioMixerRouting({commentary, mainDescriptor}, audioEncoder->GetObjectID());
    }
    // The sub-recorder type follows the running main recording: state 2 or 3 gives type 4, state 1
    // gives type 2.
    return AddRecorderForSources({commentary}, (state == 2 || state == 3) ? kTimeshiftSubRecording : kSubRecording,
                                 kLiveCommentaryContentType);
}

// Takes no lock itself; AddLiveCommentarySource calls it with the recording mutex held. Type 0 is
// refused before the pipeline is looked up.
KTAVResult KTAVRecordingControl::AddRecorderForSources(const std::vector<KTAVSourceDescriptor>& sources, int32_t type,
                                                       int32_t clipContentType)
{
    if (type == 0)
        return KTAVResult::ErrInvalidState;
    KTAVRecordingPipelineInterface* pipeline = nullptr;
    if (!GetPreviewPipeline(&pipeline)) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    return pipeline->AddRecorder(sources, type, clipContentType, std::string(), KTAVTimestamp(-1));
}

// Having no commentary to stop counts as success. Passing the commentary's own ID makes
// StopRecordingInternal leave the main recording running.
KTAVResult KTAVRecordingControl::StopLiveCommentaryRecording(const KTAVRecordingMetaData& metadata)
{
    KTAVRecordingPipelineInterface* pipeline = nullptr;
    if (!GetPreviewPipeline(&pipeline)) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    const std::string commentaryID = pipeline->GetContentType2RecordingID();
    if (!commentaryID.empty())
        StopRecordingInternal(commentaryID, false, metadata, false);
    return KTAVResult::Ok;
}

void KTAVRecordingControl::ScheduleRecordingThumbnail(const KTAVUnitPtr& pipeline, int64_t delayMs)
{
    const std::shared_ptr<KTAVRecordingControlOperations> operations = GetOperations();
    // The width is read now and copied into the work, so the detached thread needs neither this
    // object nor the settings. The captured unit pointer keeps the pipeline alive during the wait.
    const int32_t width = static_cast<int32_t>(mManager->GetEngineSettings().recording.mThumbnailWidth);
    operations->RunDetached(
        [operations, pipeline, delayMs, width] { WriteRecordingThumbnailWhenReady(operations, pipeline, delayMs, width); });
}

KTAVResult KTAVRecordingControl::WriteRecordingThumbnailWhenReady(
    const std::shared_ptr<KTAVRecordingControlOperations>& operations, const KTAVUnitPtr& pipelineUnit, int64_t delayMs,
    int32_t width)
{
    KTAVRecordingPipelineInterface* pipeline = AsRecordingPipeline(pipelineUnit);
    if (pipeline == nullptr)
        return KTAVResult::ErrNullPointer;
    const int64_t start = operations->WallClockMilliseconds();
    // The engine is checked again after each 100 ms sleep, so a delay of 1000 ms takes about ten
    // rounds and a shutdown ends the wait within roughly one. A delay of 0 skips the loop and its
    // checks.
    while (operations->WallClockMilliseconds() - start < delayMs) {
        operations->SleepMilliseconds(kThumbnailPollMs);
        KTAVManager* manager = KTAVManager::GetInstance();
        if (manager == nullptr || !manager->IsInitialized() || !pipeline->IsPipelineInitialized())
            return KTAVResult::ErrInvalidState;
    }
    // Asked for after the wait, so a recording that ended meanwhile yields no path and no
    // snapshot.
    std::string recordingPath;
    if (!pipeline->GetMainRecordingFullPath(&recordingPath))
        return KTAVResult::ErrNotFound;
    const std::string thumbnailPath = GetRecordingThumbnailPath(recordingPath);
    const KTAVResult result = pipeline->RequestSnapshot(thumbnailPath, width);
    if (!result.Succeeded())
        return result;
    KTAVUnitPtr recorder;
    // The recorder learns the thumbnail path only once the snapshot request has succeeded. A
    // recorder that is not found does not change the result, which is the snapshot's.
    if (KTAVManager::GetInstance()
            ->FindSink(kKTAVRecorderSinkType, recorder, pipelineUnit, pipeline->GetMainRecordingID())
            .Succeeded()
        && recorder)
        recorder->SetStringProperty(kKTAVPropRecordingThumbnailPath, thumbnailPath);
    return result;
}

// Everything that depends on live recorders (path, IDs, encoder settings, clip times) is read
// first; then the recorders are removed, the state is reset and the closed files are processed. An
// empty ID or the main ID stops everything, any other ID stops that one sub-recorder.
void KTAVRecordingControl::StopRecordingInternal(const std::string& recordingID, bool timeshiftWasRunning,
                                                 const KTAVRecordingMetaData& metadata, bool isRestart)
{
    CNoxThreadMutexLocker locker(mManager->GetRecordingMutex());
    KTAVRecordingMetaData meta;
    meta.CopyFrom(metadata);
    KTAVRecordingPipelineInterface* pipeline = nullptr;
    const KTAVUnitPtr pipelineUnit = GetPreviewPipeline(&pipeline);
    std::string fullPath;
    // With no pipeline or no main recording the stop ends here, before it touches log, state or
    // files.
    if (!pipelineUnit || !pipeline->GetMainRecordingFullPath(&fullPath))
        return;
    const std::shared_ptr<KTAVRecordingControlOperations> operations = GetOperations();
    const std::string mainID = pipeline->GetMainRecordingID();
    const bool stopsMain = recordingID.empty() || recordingID == mainID;

    const KTAVEngineSettings settings = mManager->GetEngineSettings();
    const int32_t encoderType = settings.videoEncoder.mEncoderType;
    const std::string encoderName = KTAVGetVideoEncoderTypeName(encoderType);
    // Read while the encoder still exists, because the metadata is written after the recorders are
    // gone. It stays empty when no matching encoder is found.
    std::string encoderSettings;
    KTAVUnitPtr videoEncoder;
    if (mManager->FindVideoEncoder(encoderType, videoEncoder, pipelineUnit, mainID).Succeeded()) {
        if (auto* encoder = dynamic_cast<KTAVVideoEncoder*>(videoEncoder.get()))
            encoderSettings = encoder->GetConfiguration().ToJSON();
    }

    const std::shared_ptr<KTAVTimeshiftInformation> timeshift = mManager->GetTimeshiftInformation();
    if (stopsMain && mManager->GetTimeshiftState() == 3)
        operations->LeaveTimeshiftPlayback();

    const std::shared_ptr<KTAVFileLogger> logger = mManager->GetFileLogger();
    if (logger) {
        logger->Log(2, "%s", kStopBannerRule);
        logger->Log(2, "%s", " Stop recording");
        logger->Log(2, "%s", kStopBannerRule);
    }

    // These values must be taken before SetTimeshiftState(0) below, since the trimming further
    // down still has to know whether the recording came from the buffer.
    const int64_t state = mManager->GetTimeshiftState();
    const bool fromBuffer = state == 3;
    const int64_t bufferPosition = fromBuffer && timeshift ? timeshift->GetBufferPosition() : 0;
    int64_t liveStart = -1;
    const int64_t startTime = mRecordingStartTime.load();

    for (const KTAVRecordingMetaData& recording : pipeline->GetRecordings()) {
        const std::string& id = recording.mMisc.mRecordingID;
        KTAVUnitPtr sink;
        const bool sinkFound = mManager->FindSink(kKTAVRecorderSinkType, sink, pipelineUnit, id).Succeeded() && sink;
        if (!sinkFound)
            KTAVAssertionFailed();
        if (stopsMain && id == mainID) {
            // The main recorder is only noted here and keeps running until the sub-recorders are
            // gone. From the buffer its clip start moves forward: a sink start of 5,000,000 and a
            // buffer position of 2,000,000 give 7,000,000.
            liveStart = sinkFound ? sink->GetIntProperty(kKTAVPropClipStartTime) : 0;
            meta.mFile.mClipStartTime = fromBuffer ? liveStart + bufferPosition : liveStart;
            continue;
        }
        if (!stopsMain && id != recordingID)
            continue;
        if (!sinkFound)
            continue;
        KTAVRecordingMetaData stopped;
        stopped.CopyFrom(metadata);
        stopped.mFile.mCreationDate = startTime;
        // The sink's properties are copied before RemoveRecorder takes the recorder away.
        stopped.mFile.mClipNumber = static_cast<int32_t>(sink->GetIntProperty(kKTAVPropClipNumber));
        stopped.mFile.mClipStartTime = sink->GetIntProperty(kKTAVPropClipStartTime);
        stopped.mFile.mOriginalLocation = sink->GetStringProperty(kKTAVPropRecordingFullPath);
        stopped.mFile.mClipContentType = recording.mFile.mClipContentType;
        // Every file of one recording carries the main recording's ID.
        stopped.mMisc.mRecordingID = mainID;
        pipeline->RemoveRecorder(id);
        // A stopped sub-recording is queued on the pipeline until the main recording stops. When
        // the timeshift itself was running it is not queued, so it gets neither name nor metadata.
        if (!timeshiftWasRunning)
            pipeline->AddStoppedRecording(stopped);
    }
    // Stopping one sub-recorder ends here: log, state, registrations and start time belong to the
    // main recording, which goes on.
    if (!stopsMain)
        return;

    pipeline->RemoveRecorder(mainID);
    if (logger)
        logger->Close();
    mManager->DumpActiveUnits();
    mManager->SetTimeshiftState(0, false);
    // Taken before the unregistering below, so the answer describes the entries as they were
    // during the recording.
    const bool hadTimeshiftEntry = mRestartHelper->HasTimeshiftEntry();
    if (!isRestart)
        mRestartHelper->UnregisterRecordings(recordingID);

    std::string finalPath = fullPath;
    bool named = false;
    // Holds the sub-recordings removed above and also any stopped earlier during the same
    // recording, such as a commentary that ended first.
    const std::vector<KTAVRecordingMetaData> stoppedRecordings = pipeline->GetStoppedRecordings();
    // A main file of 1023 bytes is deleted together with its sub-recordings; one of 1024 is kept.
    // A larger file from a running timeshift matches neither branch, so it is not trimmed or named
    // here.
    if (NoxFile_GetSize(fullPath) <= kEmptyRecordingMaxBytes) {
        NoxFile_Delete(fullPath);
        for (const KTAVRecordingMetaData& sub : stoppedRecordings)
            NoxFile_Delete(sub.mFile.mOriginalLocation);
        pipeline->ClearStoppedRecordings();
    } else if (!timeshiftWasRunning) {
        meta.mFile.mClipNumber = 0;
        meta.mFile.mClipContentType = kMainContentType;
        meta.mMisc.mRecordingID = mainID;
        meta.mMisc.mEncoder = encoderName;
        meta.mMisc.mEncoderSettings = encoderSettings;
        meta.mMisc.ParseEncoderSettings();

        const int64_t timeshiftedPart = timeshift ? timeshift->GetTimeshiftedPart() : 0;
        // From the buffer the recording is cut where it was started;
        // otherwise only its durations are set.
        KTAVDuration cut(bufferPosition);
        KTAVDuration unused(0);
        // The trimming mark is set only if this call succeeded and the recording came from the
        // buffer. It has to be in the metadata before UpdateRecordingInternal below, because the
        // conversion worker picks its files by that mark.
        if (!KTAV_MP4::MP4Helper::TrimMP4(fullPath, true, !fromBuffer, cut, unused).LogIfFailed("MP4Helper::TrimMP4()")
            && fromBuffer) {
            meta.mFile.mRequiresTrimming = true;
            meta.mFormat.mTimeshiftedPartUsec = timeshiftedPart;
        }

        std::vector<KTAVRecordingMetaData> subs = stoppedRecordings;
        // With a timeshift start of 20,000,000 and a timeshifted part of 5,000,000 the kept range
        // begins at 15,000,000.
        const int64_t keptFrom = (timeshift ? timeshift->GetStartTime() : 0) - timeshiftedPart;
        for (KTAVRecordingMetaData& sub : subs) {
            const int64_t subStart = sub.mFile.mClipStartTime;
            KTAV_MP4::MP4Helper::DeleteIfEndsBefore(sub.mFile.mOriginalLocation, KTAVTimestamp(subStart),
                                                    KTAVTimestamp(keptFrom));
            // A sub-recording that began after the main one needs a shorter cut. With liveStart
            // 1,000,000, subStart 4,000,000 and buffer position 10,000,000 the offset is 3,000,000
            // and the cut 7,000,000. A subStart of 1,400,000 gives 400,000, which is under one
            // second and counts as 0, so the cut is the full 10,000,000.
            int64_t offset = (subStart > liveStart && subStart < bufferPosition) ? subStart - liveStart : 0;
            if (offset < KTAVDuration::OneSecond().GetMicroseconds())
                offset = 0;
            KTAVDuration subCut(bufferPosition - offset);
            KTAVDuration subUnused(0);
            if (!KTAV_MP4::MP4Helper::TrimMP4(sub.mFile.mOriginalLocation, true, !fromBuffer, subCut, subUnused)
                     .LogIfFailed("MP4Helper::TrimMP4()")
                && fromBuffer) {
                sub.mFile.mRequiresTrimming = true;
                sub.mFormat.mTimeshiftedPartUsec = timeshiftedPart;
            }
        }
        KTAV_Recording::KTAVRecordingHelper& helper = KTAV_Recording::KTAVRecordingHelper::GetInstance();
        for (const KTAVRecordingMetaData& sub : subs) {
            std::string subPath = sub.mFile.mOriginalLocation;
            helper.UpdateRecordingInternal(subPath, sub, true, startTime, false, false)
                .LogIfFailed("KTAVRecordingHelper::UpdateRecordingInternal()");
        }
        // Emptied once the files are handed over, so the next recording's stop does not process
        // them again.
        pipeline->ClearStoppedRecordings();
        // The helper works on a copy: fullPath must keep the old name, because the thumbnail and
        // the companion files below are looked up by it.
        std::string path = fullPath;
        if (helper.UpdateRecordingInternal(path, meta, true, startTime, true, true)
                .LogIfFailed("KTAVRecordingHelper::UpdateRecordingInternal()")) {
            KTAVAssertionFailed();
        } else {
            finalPath = path;
            named = true;
        }
    }

    // The path is captured by value, since this function may have returned before the thread runs.
    operations->RunDetached([fullPath] { DeleteRecordingThumbnail(fullPath); });
    KTAV_Recording::KTAVRecordingHelper::GetInstance().RemoveOrphanedCompanionFiles(fullPath, ".m4a");
    SetCurrentRecordingFullPath(std::string());

    if (!isRestart) {
        // The two branches exclude each other through hadTimeshiftEntry, so the timeshift is
        // restarted at most once per stop. A restart skips both.
        if (fromBuffer && !hadTimeshiftEntry) {
            operations->RestartTimeshiftAsync();
            // The buffered head the conversion worker cuts off.
            const std::string recordingFile = named ? finalPath : fullPath;
            if (NoxFile_Exists(recordingFile))
                operations->StartConversion(NoxFile_GetDirectory(recordingFile));
        }
        // UnregisterRecordings ran above, so the timeshift entry is registered anew here, with the
        // caller's metadata.
        if (hadTimeshiftEntry) {
            operations->RestartTimeshiftAsync();
            mRestartHelper->RegisterRecording({}, kTimeshiftRecording, std::string(), metadata);
        }
    }
    // Cleared last; the steps above use the copy taken in startTime. Zero is what
    // GetRecordingStartTime reports when nothing is recording.
    mRecordingStartTime.store(0);
}

KTAVResult KTAVRecordingControl::RegisterTimeshiftRecording(const KTAVRecordingMetaData& metadata)
{
    return mRestartHelper->RegisterRecording({}, kTimeshiftRecording, std::string(), metadata);
}

void KTAVRecordingControl::ReportRecordingWriteFailure(const std::string& path, const std::string& error)
{
    KTAVResult(KTAVResult::ErrInvalidState).Log("Recording stopped: %s writing %s", error.c_str(),
                                                            path.c_str());
    if (const std::shared_ptr<KTAVFileLogger> logger = mManager->GetFileLogger())
        logger->Log(0, "Recording stopped: %s writing %s", error.c_str(), path.c_str());
    // The stop waits for the recording mutex on its own thread, and the state is read when that
    // thread runs. State 2 means the failing file belongs to the running timeshift, so it is
    // passed as timeshiftWasRunning and the file is not named as a recording.
    GetOperations()->RunDetached([this] {
        KTAVRecordingMetaData metadata;
        StopRecordingInternal(std::string(), mManager->GetTimeshiftState() == 2, metadata, false);
    });
}
