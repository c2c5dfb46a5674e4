// The recordings of the preview pipeline: building a recording's chain
// (encoders, recorder sink, metadata entry) and taking it down again, and
// carrying changed recording settings into the running recordings.

#include "engine/buffers/KTAVNameTables.h"
#include "engine/core/KTAVConstantsUnitTypes.h"
#include "engine/codecs/KTAVVideoEncoder.h"
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVFileLogger.h"
#include "engine/manager/KTAVManager.h"
#include "engine/pipelines/KTAVPipelineChainBuilders.h"
#include "engine/pipelines/KTAVPipelineEncoderSelection.h"
#include "engine/pipelines/KTAVPipelinePreview.h"
#include "engine/pipelines/KTAVProcessor.h"
#include "engine/pipelines/KTAVRecordingFileName.h"
#include "engine/settings/KTAVVideoCodecFourCC.h"
#include "engine/units/KTAVSinkCreationDescriptor.h"
#include "engine/units/KTAVSource.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/units/KTAVUnitPushInterface.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/base/NoxUUID.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>

namespace {

constexpr int32_t kMainRecording = 1;
constexpr int32_t kSubtrack = 2;
constexpr int32_t kReplayRecording = 3;
constexpr int32_t kReplaySubtrack = 4;
constexpr int32_t kTrackVideoAndAudio = 1;
constexpr int32_t kTrackVideoOnly = 2;
constexpr int32_t kTrackAudioOnly = 3;
constexpr int32_t kEncoderDeviceSourceType = 9;
constexpr int32_t kEncoderDeviceProductIDs[] = {104, 117};
constexpr int32_t kDeviceEncoderType = static_cast<int32_t>(KTAVVideoEncoderType::LumicapOspreySPlus);
// The AAC encoder's gap limit for recordings without GOP cache. The value is
// the engine's one second in microseconds, kept as it has always been
// passed: in this millisecond property it lets gaps of up to 1000 s through,
// which may be the intent (audio that pauses must not end the recording).
constexpr int64_t kUncachedTimestampGapLimit = 1000000;

std::string FourCCText(KTAVFourCC fourCC)
{
    if (fourCC == 0)
        return "    ";
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((fourCC >> (8 * i)) & 0xFF);
    return text;
}

// The codec text the recorder gets for the video encoder's compression.
std::string RecordingVideoCodec(const KTAVUnitPtr& videoEncoder)
{
    if (!videoEncoder) {
        KTAVAssertionFailed();
        return FourCCText(0);
    }
    const int32_t codec = KTAVGetVideoCodecFromName(videoEncoder->GetStringProperty(kKTAVPropVideoEncoderCompression));
    if (codec == static_cast<int32_t>(KTAVVideoCompression::None)
        || codec == static_cast<int32_t>(KTAVVideoCompression::Auto))
        KTAVAssertionFailed();
    if (codec == static_cast<int32_t>(KTAVVideoCompression::None))
        return FourCCText(0);
    return FourCCText(KTAVGetVideoCodecFourCC(static_cast<KTAVVideoCompression>(codec)));
}

void ConnectPins(const KTAVUnitPtr& encoder, const KTAVUnitPtr& recorder, int inputPin, bool connect)
{
    if (!encoder || encoder->GetNumOutputPins() < 1 || !encoder->GetOutputPin(0))
        return;
    const std::shared_ptr<KTAVMediaBufferDelegate> input = recorder->GetInputPin(inputPin);
    if (connect)
        encoder->ConnectOutputPin(0, input);
    else
        encoder->DisconnectOutputPin(0, input);
}

bool IsSubtrack(int32_t recordingType)
{
    return recordingType == kSubtrack || recordingType == kReplaySubtrack;
}

// The processor pushes no more into the encoder.
void DetachFromProcessor(KTAVPipeline& pipeline, const KTAVUnitPtr& encoder)
{
    const auto push = std::dynamic_pointer_cast<KTAVUnitPushInterface>(encoder);
    CNoxThreadMutexLocker locker(pipeline.GetUnitMutex());
    if (const auto processor = pipeline.GetProcessor(); processor && push)
        processor->RemoveSink(push);
}

// An encoder's queued input goes through it while it still runs and feeds
// the recorder: the input queues of the encoder and of its helper units,
// in the order a picture passes them, each deliver what they hold and
// stop. Taken down at once, the encoder would drop them, and a loaded
// machine has up to a few tenths of a second queued there.
void DrainInput(const KTAVUnitPtr& encoder)
{
    if (!encoder)
        return;
    std::vector<KTAVUnitPtr> stages{encoder};
    if (const auto* video = dynamic_cast<const KTAVVideoEncoder*>(encoder.get()))
        stages.insert(stages.end(),
                      {video->GetDownloadConverter(), video->GetVideoScaler(), video->GetUploadConverter()});
    for (const KTAVUnitPtr& stage : stages) {
        for (int index = 0; stage && index < stage->GetNumInputPins(); ++index) {
            if (const auto pin = stage->GetInputPin(index))
                pin->Release();
        }
    }
}

// A recording's encoders leave the processor together, so that picture and
// sound end at the same moment, hand on what they hold and are removed.
void TakeDownRecordingEncoders(KTAVPipeline& pipeline, const std::string& recordingID)
{
    KTAVUnitPtr videoEncoder;
    KTAVUnitPtr aacEncoder;
    const auto self = std::static_pointer_cast<KTAVPipeline>(pipeline.shared_from_this());
    ::FindRecordingEncoders(self, recordingID, &videoEncoder, &aacEncoder);
    DetachFromProcessor(pipeline, videoEncoder);
    DetachFromProcessor(pipeline, aacEncoder);
    DrainInput(videoEncoder);
    DrainInput(aacEncoder);
    RemoveRecordingEncoders(pipeline, recordingID);
}

} // namespace

void KTAVPipelinePreview::SetRecordingClock(std::function<std::time_t()> clock)
{
    CNoxThreadMutexLocker locker(mConfigurationMutex);
    mRecordingClock = std::move(clock);
}

KTAVResult KTAVPipelinePreview::AddRecorder(const std::vector<KTAVSourceDescriptor>& sources, int32_t recordingType,
                                            int32_t clipContentType, std::string& recordingID, int64_t clipStartTime)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    const std::string id = GenerateUUIDString();
    recordingID = id;
    const KTAVUnitPtr self = GetSelf();
    if (!self)
        return KTAVResult::ErrInvalidState;
    const auto selfPipeline = std::static_pointer_cast<KTAVPipeline>(self);
    // The encoder state and the sub-track numbering are shared with the
    // settings changes that run on the configuration queue; unserialised, a
    // change there could rewrite them halfway through this build.
    CNoxThreadMutexLocker configurationLocker(mConfigurationMutex);

    // What the recording carries.
    bool video = sources.empty();
    bool audio = sources.empty();
    for (const KTAVSourceDescriptor& descriptor : sources) {
        const KTAVUnitPtr unit = manager->FindUnitByID(descriptor.mID);
        if (const auto* source = dynamic_cast<const KTAVSource*>(unit.get())) {
            video = video || source->HasVideo();
            audio = audio || source->HasAudio();
        }
    }
    if (IsSubtrack(recordingType))
        video = false;

    KTAVResult result = KTAVResult::Ok;
    int32_t trackSelection = kTrackVideoAndAudio;
    if (video && !audio) {
        trackSelection = kTrackVideoOnly;
    } else if (!video && audio) {
        trackSelection = kTrackAudioOnly;
    } else if (!video && !audio) {
        KTAVAssertionFailed();
        result = KTAVResult::ErrInvalidState;
    }

    const std::shared_ptr<KTAVFileLogger> logger = manager->GetFileLogger();
    const bool logWasOpen = logger && logger->IsOpen();
    if (recordingType == kMainRecording || recordingType == kReplayRecording)
        manager->StartRecordingLogFile(recordingType, id);
    const bool logStarted = !logWasOpen && logger && logger->IsOpen();

    const int32_t subtrackCounterBefore = mSubtrackClipCounter;
    bool encodersAdded = false;
    bool entryAppended = false;
    bool connectTried = false;
    KTAVUnitPtr videoEncoder;
    KTAVUnitPtr aacEncoder;
    KTAVUnitPtr recorder;
    KTAVRecordingFileName name;

    if (result.Succeeded()) {
        encodersAdded = true;
        result = AddRecordingEncoders(*this, id, video, audio);
        if (result.Succeeded()) {
            result = ::FindRecordingEncoders(selfPipeline, id, &videoEncoder, &aacEncoder) ? KTAVResult::Ok
                                                                                         : KTAVResult::ErrEncoder;
            // With both asked for, the video encoder's result hides a
            // missing AAC encoder; the recording cannot take its audio.
            if (result.Succeeded() && ((audio && !aacEncoder) || (video && !videoEncoder)))
                result = KTAVResult::ErrEncoder;
        } else {
            result.SetCode(KTAVResult::ErrEncoder);
        }
        if (!result.Succeeded())
            KTAVAssertionFailed();
    }

    if (result.Succeeded() && audio)
        result = ConfigureAudioMixerRouting(sources, aacEncoder->GetObjectID());

    if (result.Succeeded()) {
        KTAVSinkCreationDescriptor descriptor;
        descriptor.sinkType = kKTAVRecorderSinkType;
        result = manager->CreateSink(descriptor, recorder, self, false);
        if (result.Succeeded() && !recorder)
            result = KTAVResult::ErrNullPointer;
    }

    if (result.Succeeded()) {
        const KTAVRecordingSettings recordingSettings = manager->GetEngineSettings().recording;
        const std::time_t now = mRecordingClock ? mRecordingClock() : std::time(nullptr);
        name = MakeRecordingFileName(recordingType, id, mSubtrackClipCounter, now);
        recorder->SetLookupName(id);
        recorder->SetStringProperty(kKTAVPropRecordingType, kKTAVRecordingTypeMP4);
        recorder->SetStringProperty(kKTAVPropRecordingPath, recordingSettings.mRecordingFolder);
        recorder->SetStringProperty(kKTAVPropRecordingFileName, name.mName);
        recorder->SetIntProperty(kKTAVPropTrackSelection, trackSelection);
        recorder->SetIntProperty(kKTAVPropClipNumber, name.mClipNumber);
        recorder->SetBoolProperty(kKTAVPropRecordingMain, name.mMain);
        if (clipStartTime >= 0)
            recorder->SetIntProperty(kKTAVPropClipStartTime, clipStartTime);
        if (video)
            recorder->SetStringProperty(kKTAVPropRecordingVideoCodec, RecordingVideoCodec(videoEncoder));
        const bool gopCache = trackSelection == kTrackVideoAndAudio && recordingSettings.mEnableGOPCache;
        recorder->SetBoolProperty(kKTAVPropRecordingEnableGOPCache, gopCache);
        if (!gopCache && aacEncoder)
            aacEncoder->SetIntProperty(kKTAVPropMaxAllowedTimestampGapMs, kUncachedTimestampGapLimit);

        result = recorder->Init();
    }

    if (result.Succeeded()) {
        KTAV_Recording::KTAVRecordingMetaData entry;
        entry.mMisc.mRecordingID = id;
        entry.mFile.mClipContentType = clipContentType;
        entry.mFile.mClipNumber = name.mClipNumber;
        CNoxThreadMutexLocker locker(mRecordingsMutex);
        mRecordings.push_back(entry);
        entryAppended = true;
    }

    if (result.Succeeded())
        result = UpdateTracksync();
    if (result.Succeeded()) {
        connectTried = true;
        result = ConnectRecordingEncoders(id, true);
    }
    if (result.Succeeded()) {
        recorder->SetBoolProperty(kKTAVPropRecordingEnableRecording, true);
        result = SetRecordingUnitsState(id, GetUnitState());
    }

    if (!result.Succeeded()) {
        // Nothing of the failed recording stays: no encoder keeps encoding
        // into nothing, no entry names a chain that is not there.
        if (connectTried)
            ConnectRecordingEncoders(id, false);
        if (entryAppended) {
            CNoxThreadMutexLocker locker(mRecordingsMutex);
            mRecordings.erase(std::remove_if(mRecordings.begin(), mRecordings.end(),
                                             [&id](const KTAV_Recording::KTAVRecordingMetaData& entry) {
                                                 return entry.mMisc.mRecordingID == id;
                                             }),
                              mRecordings.end());
        }
        if (recorder) {
            if (recorder->IsDirectlyOwnedBy(self))
                manager->ReleaseUnit(recorder);
            recorder->Deinit();
            recorder.reset();
        }
        if (encodersAdded)
            RemoveRecordingEncoders(*this, id);
        mSubtrackClipCounter = subtrackCounterBefore;
        if (logStarted)
            logger->Close();
    }
    return result;
}

KTAVResult KTAVPipelinePreview::AddRecorder(const std::vector<KTAVSourceDescriptor>& sources, int32_t recordingType,
                                            int32_t clipContentType, const std::string& /*name*/,
                                            KTAVTimestamp startTime)
{
    std::string recordingID;
    return AddRecorder(sources, recordingType, clipContentType, recordingID, startTime.GetMicroseconds());
}

bool KTAVPipelinePreview::FindRecordingEncoders(const std::string& recordingID, KTAVUnitPtr* videoEncoder,
                                                KTAVUnitPtr* audioEncoder)
{
    const KTAVUnitPtr self = GetSelf();
    return self && ::FindRecordingEncoders(std::static_pointer_cast<KTAVPipeline>(self), recordingID, videoEncoder,
                                           audioEncoder);
}

KTAVResult KTAVPipelinePreview::ConnectRecordingEncoders(const std::string& recordingID, bool connect)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    const KTAVUnitPtr self = GetSelf();
    KTAVUnitPtr recorder;
    // An empty ID would match any recorder of the pipeline.
    if (!self || recordingID.empty()
        || !manager->FindSink(kKTAVRecorderSinkType, recorder, self, recordingID).Succeeded() || !recorder)
        return KTAVResult::OkNoDataChanged;
    KTAVUnitPtr videoEncoder;
    KTAVUnitPtr aacEncoder;
    ::FindRecordingEncoders(std::static_pointer_cast<KTAVPipeline>(self), recordingID, &videoEncoder, &aacEncoder);
    ConnectPins(videoEncoder, recorder, 0, connect);
    ConnectPins(aacEncoder, recorder, 1, connect);
    return KTAVResult::Ok;
}

void KTAVPipelinePreview::RemoveRecorder(const std::string& recordingID)
{
    KTAVManager* manager = KTAVManager::GetInstance();
    const KTAVUnitPtr self = GetSelf();
    if (!self)
        return;

    // Every entry of the ID goes, also one whose recorder is already gone,
    // so that no stale entry stands for the main recording.
    std::vector<KTAVUnitPtr> recorders;
    bool erased = false;
    bool erasedMain = false;
    {
        CNoxThreadMutexLocker locker(mRecordingsMutex);
        for (auto it = mRecordings.begin(); it != mRecordings.end();) {
            if (recordingID.empty() || it->mMisc.mRecordingID != recordingID) {
                ++it;
                continue;
            }
            KTAVUnitPtr recorder;
            if (manager->FindSink(kKTAVRecorderSinkType, recorder, self, recordingID).Succeeded() && recorder
                && std::find(recorders.begin(), recorders.end(), recorder) == recorders.end())
                recorders.push_back(recorder);
            erased = true;
            erasedMain = erasedMain || it->mFile.mClipNumber == 0;
            it = mRecordings.erase(it);
        }
    }

    CNoxThreadMutexLocker locker(mConfigurationMutex);
    for (KTAVUnitPtr& recorder : recorders) {
        const std::string name = recorder->GetLookupName();
        // The encoders go first while still joined to the recorder: they
        // leave the processor, and what they still hold (queued input, and
        // x264 up to a frame per thread) reaches the file before the
        // recorder finishes it. Kept encoders are only parted from it.
        if (!mParams.keepRecordingEncoders)
            TakeDownRecordingEncoders(*this, name);
        ConnectRecordingEncoders(name, false);
        if (recorder->GetIntProperty(kKTAVPropClipNumber) == 0)
            mSubtrackClipCounter = 0;
        if (recorder->IsDirectlyOwnedBy(self))
            manager->ReleaseUnit(recorder);
        recorder->Deinit();
        recorder.reset();
    }
    if (erased && recorders.empty()) {
        if (erasedMain)
            mSubtrackClipCounter = 0;
        if (!mParams.keepRecordingEncoders)
            RemoveRecordingEncoders(*this, recordingID);
    }
    ApplyConfiguration(KTAVEngineSettings(mSettings));
}

void KTAVPipelinePreview::ApplyConfigurationRecording(const KTAVEngineSettings& settings, bool /*flag*/)
{
    CNoxThreadMutexLocker locker(mConfigurationMutex);
    KTAVManager* manager = KTAVManager::GetInstance();
    const KTAVUnitPtr self = GetSelf();
    if (!self)
        return;
    const auto selfPipeline = std::static_pointer_cast<KTAVPipeline>(self);

    int32_t encoderType = settings.videoEncoder.mEncoderType;
    const KTAVSourceDescriptor mainSource = manager->GetMainSourceDescriptor(GetObjectID());
    if (mainSource.mSourceType == kEncoderDeviceSourceType) {
        for (int32_t productID : kEncoderDeviceProductIDs) {
            if (mainSource.HasUSBID(kKTAVMakerUSBVendorID, productID)) {
                encoderType = kDeviceEncoderType;
                break;
            }
        }
    }
    // The running encoders are of the type active before this change.
    const int32_t runningType = GetEncoderState().mActiveEncoderType;
    if (!UpdateVideoEncoderConfiguration(*this, settings.videoEncoderSettings, settings.videoEncoderBitRateLimits,
                                         encoderType, settings.recording.mRecordingQuality)
             .Succeeded())
        KTAVAssertionFailed();

    const std::vector<KTAV_Recording::KTAVRecordingMetaData> recordings = GetRecordings();
    const KTAVVideoFrameRateFps100 rate(manager->GetCanvasFramerate(self, true));
    const KTAVVideoEncoderSelector& current = mSettings.videoEncoder;
    const KTAVVideoEncoderSelector& next = settings.videoEncoder;
    const bool sameSelector = current.mEncoderType == next.mEncoderType && current.mGPUID == next.mGPUID
                              && current.mAutomatic == next.mAutomatic;
    for (const auto& entry : recordings) {
        const std::string& id = entry.mMisc.mRecordingID;
        if (sameSelector) {
            KTAVUnitPtr encoder;
            if (manager->FindVideoEncoder(GetEncoderState().mActiveEncoderType, encoder, self, id).Succeeded()
                && encoder)
                ApplyVideoEncoderConfiguration(
                    encoder, KTAVVideoEncoderConfiguration(GetEncoderState().mActiveConfiguration), rate);
            continue;
        }
        // Found by the type it was made with: the update above and each
        // replacement already made the new type the active one. An
        // audio-only recording has none and gets none.
        KTAVUnitPtr oldEncoder;
        if (!manager->FindVideoEncoder(runningType, oldEncoder, self, id).Succeeded() || !oldEncoder)
            continue;
        // What the old encoder holds reaches the recorder before the new one
        // takes over.
        DetachFromProcessor(*this, oldEncoder);
        DrainInput(oldEncoder);
        RemoveEncoderUnit(*this, oldEncoder);
        if (!AddVideoEncoder(*this, id).Succeeded())
            continue;
        // The new encoder feeds the recorder where the old one did, in the
        // recording's state.
        KTAVUnitPtr recorder;
        KTAVUnitPtr encoder;
        if (manager->FindSink(kKTAVRecorderSinkType, recorder, self, id).Succeeded() && recorder
            && ::FindRecordingEncoders(selfPipeline, id, &encoder, nullptr) && encoder) {
            ConnectPins(encoder, recorder, 0, true);
            encoder->SetUnitState(recorder->GetUnitState());
        }
    }

    const bool recording = GetMainRecordingFullPath();
    for (const auto& entry : recordings) {
        KTAVUnitPtr recorder;
        if (!entry.mMisc.mRecordingID.empty()
            && manager->FindSink(kKTAVRecorderSinkType, recorder, self, entry.mMisc.mRecordingID).Succeeded()
            && recorder)
            recorder->SetBoolProperty(kKTAVPropRecordingEnableRecording, recording);
    }
}
