#pragma once

#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/buffers/KTAVVideoFrameRateFpsExact.h"
#include "engine/core/KTAVLogThrottle.h"
#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVUnitPtr.h"
#include "engine/manager/KTAVFilterUnitDescriptor.h"
#include "engine/manager/KTAVPlaybackContext.h"
#include "engine/manager/KTAVManagerDeviceChangeHandler.h"
#include "engine/manager/KTAVPipelinePreviewParams.h"
#include "engine/manager/KTAVPipelineRestartInfo.h"
#include "engine/manager/KTAVSinkUnitDescriptor.h"
#include "engine/manager/KTAVSourceDescriptor.h"
#include "engine/manager/KTAVTimeshiftInformation.h"
#include "engine/manager/KTAVTimeshiftRestarter.h"
#include "engine/manager/KTAVUnitDescriptor.h"
#include "engine/manager/KTAVVideoEncoderDescriptor.h"
#include "engine/queues/KTAVQueueStatistics.h"
#include "engine/units/KTAVUnitState.h"
#include "engine/settings/KTAVEngineSettings.h"
#include "engine/units/KTAVFilterCreationDescriptor.h"
#include "engine/units/KTAVSinkCreationDescriptor.h"
#include "engine/units/KTAVSourceCreationDescriptor.h"
#include "portable-core/geometry/KTCSizeInteger.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <cstdint>
#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class KTAVFileLogger;
class KTAVGPUInterface;
class KTAVMemoryPoolGPU;
class KTAVPipelineInterface;
class KTAVMemoryPoolRAM;
class KTAVSourceSelector;
class KTAVVideoEncoderSelector;
namespace KTAV_Recording {
class KTAVRecordingMetaData;
}

// The engine's top object: one per process, never destroyed. It owns the
// engine settings and their file, the RAM memory pool and one GPU memory
// pool per GPU, through which every media buffer's storage takes and gives
// back its bytes, the device change handler and the list of sources the
// engine could open now. It keeps every registered unit in four lists in
// registration order (pipelines, sources, sinks, filters; video encoders are
// filters), guarded by one recursive mutex, the unit mutex; listings and
// look-ups work on copies taken under it.
class KTAVManager {
public:
    // The one manager, made on first use (thread-safe) and never deleted.
    static KTAVManager* GetInstance();

    KTAVManager(const KTAVManager&) = delete;
    KTAVManager& operator=(const KTAVManager&) = delete;

    // Start-up: a pool per GPU of the GPU manager ("MEMPOOL GPU <id> -
    // <name>"), "MEMPOOL RAM", the device change handler, the recording
    // folder and its monitor, then the platform hook, whose result this is.
    // Neither a missing GPU nor a missing resource bundle stops it.
    KTAVResult Init();
    bool IsInitialized() const { return mInitialized.load(std::memory_order_acquire); }
    // Reads "Settings.json" of the folder, writing the defaults when there is
    // none: the read's result (3 after a first start, 1 after a load).
    // Listeners are not told.
    KTAVResult LoadEngineSettings(const std::string& folder);
    KTAVResult SaveEngineSettings();
    // The defaults, with the first usable encoder's choice when there is one
    // and the current derived folders, taken as SetEngineSettings(notify, save).
    KTAVResult ResetEngineSettings();
    // Hands the "ACTIVE UNITS" table (without pin statistics) to the log.
    void DumpActiveUnits();
    // Deletes the files of the temporary folder, the timeshift files of the
    // recording folder and its "_Timeshift.mp4". Ok, or ErrCouldNotOpenFile
    // when an existing file could not be deleted (the others still are).
    KTAVResult DeleteTemporaryFiles();
    // Whether every device counts as supported; marks the source list for
    // rebuilding.
    void SetAllowAllDevices(bool allow);
    // Keeps at most 10 files in the log folder.
    void RotateLogFolder(const std::string& folder, const std::string& name);

    KTAVManagerDeviceChangeHandler& GetDeviceChangeHandler() { return mDeviceChangeHandler; }

    // Makes "MEMPOOL RAM" (240 entries, size limit 4096), replacing any earlier RAM pool.
    void CreateMemoryPoolRAM();
    // Makes "MEMPOOL GPU <id> - <name>" (120 entries, size limit 1024) for
    // one GPU, replacing a pool stored under the same id.
    void CreateMemoryPoolGPU(uint64_t gpuID, const std::string& gpuName);
    // Clears the RAM pool, then every GPU pool by ascending id, and forgets the GPU pools.
    void ClearMemoryPools();

    // Empty until a RAM pool was made.
    std::shared_ptr<KTAVMemoryPoolRAM> GetMemoryPoolRAM() const;
    void SetMemoryPoolRAM(std::shared_ptr<KTAVMemoryPoolRAM> pool);
    // The pool of one GPU, empty when there is none; looking up adds nothing.
    std::shared_ptr<KTAVMemoryPoolGPU> GetMemoryPoolGPU(uint64_t gpuID) const;
    // Stores (or with an empty pointer removes) the pool of one GPU.
    void SetMemoryPoolGPU(uint64_t gpuID, std::shared_ptr<KTAVMemoryPoolGPU> pool);

    // The mutex of the four unit lists; a parent's child mutex is taken
    // before it.
    CNoxThreadMutex& GetUnitListMutex() { return mUnitListMutex; }
    // Appends a unit to the list of its kind: a pipeline
    // (KTAVPipelineInterface) to the pipelines, KTAVSource to the sources,
    // KTAVSink to the sinks, KTAVFilter to the filters. ErrInvalidParameter
    // for a null unit or one of another kind.
    KTAVResult RegisterUnit(const KTAVUnitPtr& unit);
    // Takes a source, sink or filter out of its list: Ok when it was there,
    // ErrNotFound when it was in none (pipelines leave through
    // RemovePipeline). The owner's child list loses it either way; the unit
    // is neither paused nor deinitialised here.
    KTAVResult ReleaseUnit(const KTAVUnitPtr& unit);
    // A copy, taken under the unit mutex, of every registered unit:
    // pipelines, sources, filters, then sinks, each in registration order.
    std::vector<KTAVUnitPtr> GetAllUnits();

    // Look-ups by object ID on a copy of the lists: the first unit with that
    // ID; empty, false, an empty descriptor or Uninitialized when none.
    KTAVUnitPtr FindUnitByID(const std::string& objectID);
    bool HasUnitWithID(const std::string& objectID);
    KTAVUnitDescriptor GetUnitDescriptorByID(const std::string& objectID);
    KTAVUnitState GetUnitStateByID(const std::string& objectID);
    // The unit's SetUnitState; ErrNotFound when there is no such unit.
    KTAVResult SetUnitStateByID(const std::string& objectID, KTAVUnitState state);
    // The unit's names, kind (by class: pipeline, source, sink, filter),
    // owner and lookup name.
    static KTAVUnitDescriptor MakeUnitDescriptor(const KTAVUnitPtr& unit);
    // Ok with the registered pipeline of that ID, ErrNotFound, or
    // ErrNullPointer (reported) without an out pointer.
    KTAVResult FindPipelineByID(const std::string& objectID, KTAVUnitPtr* pipeline);
    // The GPU of the unit's pipeline; ErrNullPointer (reported) without a
    // unit, out pointer or GPU, else the pipeline look-up's failure or the
    // pipeline's answer.
    KTAVResult GetGPUForUnit(const KTAVUnitPtr& unit, std::shared_ptr<KTAVGPUInterface>* gpu);
    KTAVResult SetGPUForUnit(const KTAVUnitPtr& unit, const std::shared_ptr<KTAVGPUInterface>& gpu);
    // The units of the snapshot whose owner ID is the root's object ID, each
    // followed by its own children when recursive (depth first).
    static std::vector<KTAVUnitPtr> GetChildUnits(const KTAVUnitPtr& root, const std::vector<KTAVUnitPtr>& units,
                                                  bool recursive);
    // Descriptors of the root's children (root excluded); without a root,
    // of the units without owner, each followed by its descendants when
    // recursive. An ID of no unit counts as no root.
    std::vector<KTAVUnitDescriptor> GetUnitDescriptors(bool recursive, const KTAVUnitPtr& root);
    std::vector<KTAVUnitDescriptor> GetUnitDescriptors(const std::string& rootID, bool recursive);
    // The direct children of the unit with that object ID.
    std::vector<KTAVUnitDescriptor> GetChildUnitDescriptors(const std::string& ownerID);
    static std::vector<KTAVUnitDescriptor> GetChildUnitDescriptorsOf(const std::string& ownerID);
    // Listings of one kind in registration order; with a pipeline (or unit)
    // only what it owns, directly or further up.
    std::vector<KTAVFilterUnitDescriptor> GetFilterDescriptors(const KTAVUnitPtr& pipeline);
    std::vector<KTAVFilterUnitDescriptor> GetFilterDescriptors(const std::string& pipelineID);
    std::vector<KTAVSinkUnitDescriptor> GetSinkDescriptors(const KTAVUnitPtr& pipeline);
    std::vector<KTAVSinkUnitDescriptor> GetSinkDescriptors(const std::string& pipelineID);
    // Recorder sinks (type 2) with their "Recording Full Path".
    std::vector<KTAVSinkUnitDescriptor> GetRecorderSinkDescriptors(const KTAVUnitPtr& pipeline);
    std::vector<KTAVSinkUnitDescriptor> GetRecorderSinkDescriptors(const std::string& pipelineID);
    std::vector<KTAVUnitDescriptor> GetPipelineDescriptors(const KTAVUnitPtr& owner);
    std::vector<KTAVUnitDescriptor> GetPipelineDescriptors(const std::string& ownerID);
    // The "ACTIVE UNITS" text table: the count of registered units, then
    // every unit without owner with its children indented below it.
    std::string GetActiveUnitsTable(bool withPinStatistics);
    // The table with pin statistics into the file (created or truncated,
    // mode 0666); nothing happens when it cannot be opened.
    void WriteActiveUnitsTable(const std::string& path);
    // Statistics of the input pins and output pins of the first initialised
    // unit with that ID; both empty while the manager is not initialised.
    void GetPinStatistics(const std::string& objectID, std::vector<KTAVPinStatistics>& inputPins,
                          std::vector<KTAVPinStatistics>& outputPins);

    // Make a unit by type code through its factory and, on success, append
    // it to its list (video encoders to the filters). The factory's result;
    // the out reference is set only on success.
    KTAVResult CreateSource(const KTAVSourceCreationDescriptor& descriptor, KTAVUnitPtr& unit,
                            const KTAVUnitPtr& owner, bool createPins);
    KTAVResult CreateSink(const KTAVSinkCreationDescriptor& descriptor, KTAVUnitPtr& unit, const KTAVUnitPtr& owner,
                          bool initialise);
    KTAVResult CreateFilter(const KTAVFilterCreationDescriptor& descriptor, KTAVUnitPtr& unit,
                            const KTAVUnitPtr& owner, bool initialise);
    KTAVResult CreateVideoEncoder(const KTAVVideoEncoderSelector& selector, KTAVUnitPtr& unit,
                                  const KTAVUnitPtr& owner, bool initialise, uint8_t encoderFlag);
    // The oldest registered unit that matches: a type of 0 in FindSource
    // means any; an empty owner means any owner, directly or further up; an
    // empty lookup name means any name. Ok, or ErrNotFound with the out
    // reference untouched.
    KTAVResult FindSource(int32_t sourceType, int32_t usageType, KTAVUnitPtr& unit, const KTAVUnitPtr& owner);
    KTAVResult FindSink(int32_t sinkType, KTAVUnitPtr& unit, const KTAVUnitPtr& owner, const std::string& lookupName);
    KTAVResult FindFilter(int32_t filterType, KTAVUnitPtr& unit, const KTAVUnitPtr& owner,
                          const std::string& lookupName);
    KTAVResult FindVideoEncoder(int32_t encoderType, KTAVUnitPtr& unit, const KTAVUnitPtr& owner,
                                const std::string& lookupName);

    std::shared_ptr<KTAVTimeshiftInformation> GetTimeshiftInformation() const { return mTimeshiftInformation; }
    // The recording log, made with the manager.
    std::shared_ptr<KTAVFileLogger> GetFileLogger() const { return mFileLogger; }

    // A consistent copy of the process's engine settings.
    KTAVEngineSettings GetEngineSettings() const;
    // Listeners of the engine settings' changes.
    void AddSettingsNotificationHandler(const std::shared_ptr<KTAVSettingsNotificationInterface>& handler);
    void RemoveSettingsNotificationHandler(const std::shared_ptr<KTAVSettingsNotificationInterface>& handler);
    // Takes the settings when they differ from the current ones, else answers
    // OkNoDataChanged and does nothing more. A running timeshift whose
    // recording settings change is stopped first and started again after
    // (the old folder's timeshift file deleted when the folder changed; an
    // encoder change then tells no listener); a new recording folder is
    // created; an encoder change reassigns the preview pipeline's GPU. The
    // listeners hear of the change on a thread of their own with notify,
    // else on the calling thread before this returns. With save the settings
    // file is written; a change that could not be saved still holds and
    // answers OkButIncomplete with the write's message. Reading, comparing and
    // storing happen under the settings' mutex, so concurrent callers never
    // lose a change.
    KTAVResult SetEngineSettings(const KTAVEngineSettings& settings, bool notify, bool save);

    // Timeshift control, serialised by one process-wide recursive lock.
    // The start records "_Tidebank.mp4" in the recording folder (type 3),
    // sets up the timeshift playback of it, keeps the preview live and
    // reaches state 2; ErrUnknown without preview pipeline or main source,
    // and any later failure stops the timeshift again and is answered. The
    // stop goes back to live, stops the timeshift playback and recording,
    // clears the information object and announces state 0; always Ok. The
    // reason is the caller's name, for reading only.
    KTAVResult StopTimeshift(const std::string& reason, bool restart);
    KTAVResult StartTimeshift();
    // The GPU for the settings' encoder type: the first GPU of the type's
    // preferred kind, else of kind 2, 3, then 1. ErrNotFound without one
    // (out untouched).
    KTAVResult ChooseGPU(std::shared_ptr<KTAVGPUInterface>* gpu);
    // Gives the pipeline (the preview pipeline when empty) the chosen GPU;
    // the choice's result (a missing pipeline is no failure).
    KTAVResult AssignPipelineGPU(const KTAVUnitPtr& pipeline);

    // The canvas: the size of a playback pipeline's file player, else the
    // preview limit of the settings (the recording size while recording,
    // when wider), or the preview pipeline's largest source when narrower.
    // The rate: a playback pipeline's source rate, else the valid source
    // rate under the limit, or the limit (raised to the recording rates in
    // recording mode). Outside recording a change is kept in the canvas
    // format and marks the encoder list stale. Called on every canvas tick;
    // it reads the settings values under the settings mutex.
    KTAVVideoFrameRateFps_t GetCanvasFramerate(const KTAVUnitPtr& unit, bool useRecordingRate);
    KTCSizeInteger GetCanvasSize(const KTAVUnitPtr& unit);
    // The canvas format as last stored (NV12, 0 x 0 at rate 0 at first).
    KTAVVideoFormat GetCanvasFormat() const;
    bool AreVideoEncodersDirty() const { return mVideoEncodersDirty.load(); }
    // The file-name part of a recording type: 1 "Recording_", 2 "Subtrack_",
    // 3 "_Tidebank", 4 "_Tidebank_Subtrack_", any other "Recording_" (after
    // the assertion hook).
    static std::string GetRecordingFilePrefix(int32_t recordingType);
    // Opens a new recording log in the settings' recording-log folder, named
    // from the local time, unless the file logger is already writing one; the
    // logger is given the type's file-name part, which it does not use.
    void StartRecordingLogFile(int32_t recordingType, const std::string& recordingName);
    // Makes the next request for the usable encoders rebuild the list.
    void MarkVideoEncodersDirty() { mVideoEncodersDirty.exchange(true); }
    // The line stride of a canvas row for the FourCC (an unknown one is
    // reported and gives 0).
    static int32_t GetCanvasStride(KTAVFourCC fourCC, int32_t width);
    // A copy of the list of usable video encoders, rebuilt from the platform
    // when stale and the GPU manager lists a GPU; else the old list, still
    // stale.
    std::vector<KTAVVideoEncoderDescriptor> GetAvailableVideoEncoders();

    // The sources the engine could open now: the platform's devices, the
    // test generators, the file player and what the device subjects list,
    // plus the placeholder of a selected "Vantrel" source no contributor
    // reports. Rebuilt when forced, on the first call and after a dirty
    // mark, else copied; filtered by source and usage type (0 = any).
    std::vector<KTAVSourceDescriptor> GetAvailableSources(int32_t sourceType, int32_t usageType, bool forceRebuild);
    void RebuildSourceList();
    // Descriptors of the registered sources (of those the pipeline owns,
    // directly or further up, when given; an ID of no unit gives all).
    std::vector<KTAVSourceDescriptor> GetSourceDescriptors(const KTAVUnitPtr& pipeline);
    std::vector<KTAVSourceDescriptor> GetSourceDescriptors(const std::string& pipelineID);
    // Descriptors of the sources the pipeline owns directly.
    std::vector<KTAVSourceDescriptor> GetPipelineSourceDescriptors(const std::string& pipelineID);
    // The pipeline's main source: one of usage 1 not owned by a source, or a
    // composite source that owns sources. Ok, or ErrInvalidState with out
    // unchanged; more than one candidate is reported and the first taken.
    KTAVResult FindMainSourceDescriptor(const std::string& pipelineID, KTAVSourceDescriptor& out);
    // The pipeline's live-commentary source (usage 2), the same way.
    KTAVResult FindLiveCommentarySourceDescriptor(const std::string& pipelineID, KTAVSourceDescriptor& out);
    // The found source, else an empty descriptor.
    KTAVSourceDescriptor GetMainSourceDescriptor(const std::string& pipelineID);
    KTAVSourceDescriptor GetLiveCommentarySourceDescriptor(const std::string& pipelineID);
    // The object ID of the preview pipeline (or of the pipeline a test names);
    // empty when there is none.
    std::string GetPreviewPipelineName();
    // The pipeline (a KTAVPipelineInterface) that unit belongs to: unit
    // itself or the first of its owners, going up. ErrNotFound when a unit
    // on the way has no owner, ErrNullPointer without a unit.
    KTAVResult FindPipelineForUnit(const KTAVUnitPtr& unit, KTAVUnitPtr& pipeline);
    // The FourCC of the canvas pictures: 'NV12'.
    KTAVFourCC GetCanvasFourCC() const { return mCanvasFourCC; }
    // The canvas picture format of the unit's pipeline: GetCanvasSize, the
    // canvas format's FourCC and colour value, and GetCanvasFramerate without
    // the recording flag.
    std::shared_ptr<KTAVVideoFormat> GetCanvasVideoFormat(const KTAVUnitPtr& unit);

    // Makes the preview pipeline the manager starts (installed by the layer
    // that holds the pipeline classes); empty until installed.
    using PreviewPipelineFactory = std::function<KTAVUnitPtr(const KTAVPipelinePreviewParams&)>;
    void SetPreviewPipelineFactory(PreviewPipelineFactory factory);

    // Creates, initialises, registers, configures and starts the preview
    // pipeline: preview target, caller flag, outputs bit mask (bit 0 NDI
    // sink, bit 1 type-9 sink) and main source type. The pipeline's
    // initialisation result; on failure nothing is registered. A second call
    // (reported) makes a second preview pipeline.
    KTAVResult InitPipeline(uint64_t previewTarget, bool callerFlag, int32_t outputs, int32_t mainSourceType);
    // Registration of pipelines: appended (twice when added twice), removed
    // (every entry of it), the first of a type in registration order.
    void AddPipeline(const KTAVUnitPtr& pipeline);
    void RemovePipeline(const KTAVUnitPtr& pipeline);
    KTAVUnitPtr GetPipeline(int32_t pipelineType);
    KTAVUnitPtr GetPreviewPipeline() { return GetPipeline(1); }
    std::string GetPreviewPipelineID();
    // Settings listener off, unregistered, Paused, deinitialised; the
    // caller's pointer is empty afterwards.
    void StopAndRemovePipeline(KTAVUnitPtr& pipeline);
    void StopPreviewPipeline();
    // Stops every pipeline, remembering the preview pipeline's record and
    // whether the timeshift ran, and starts the same set again.
    void StopCurrentPipelines();
    void RestartCurrentPipelines();
    // What the last StopCurrentPipelines remembered.
    const KTAVPipelineRestartInfo& GetRestartInfo() const { return mRestartInfo; }

    // The output sinks of the preview pipeline (type 8, NDI) and of the
    // preview or timeshift pipeline (type 9).
    void StartNDIOutput();
    void StopNDIOutput();
    void StartCorvaneOutput(const std::string& noSignalPath, const std::string& noSourcePath, bool onPreview);
    void StopCorvaneOutput();
    // On the first pipeline that takes them: preview, timeshift, then every
    // registered one.
    void SetCorvaneBitmapPaths(const std::string& noSignalPath, const std::string& noSourcePath);
    // Moves the NDI sink (or the type-9 sink) between the preview and the
    // timeshift pipeline without stopping it.
    void MoveOutputSink(bool toTimeshift, bool corvane);
    void MoveOutputSinkToTimeshift(bool corvane) { MoveOutputSink(true, corvane); }
    void MoveOutputSinkToPreview(bool corvane) { MoveOutputSink(false, corvane); }
    bool IsNDIOutputActive();
    bool IsCorvaneOutputActive();
    // Whether a sink of type 8 (9) can be made now; none stays behind.
    bool IsNDISinkAvailable();
    bool IsCorvaneSinkAvailable();

    // Sources of a pipeline by the selector's type, usage and path.
    void AddSourceToPipeline(const KTAVUnitPtr& pipeline, const KTAVSourceSelector& selector);
    void RemoveSourceFromPipeline(const KTAVUnitPtr& pipeline, const KTAVSourceSelector& selector,
                                  bool deinitialiseOnly);
    void AddSourceToPipelineByID(const std::string& pipelineID, const KTAVSourceSelector& selector);
    void RemoveSourceFromPipelineByID(const std::string& pipelineID, const KTAVSourceSelector& selector);
    void SelectDefaultAudioByID(const std::string& pipelineID);

    // The main capture device's own unit made again.
    void RecreateDeviceUnit();
    // The standby request remembered by UpdateDeviceStandby.
    bool GetDeviceStandbyRequested() const { return mDeviceStandbyRequested.load(); }
    // (entries, MiB) of the RAM pool; (0, 0) otherwise.
    std::pair<int64_t, int64_t> GetMemoryPoolUsage(bool ramPool) const;

    // Pipeline control as far as it is built. The timeshift state: 0 idle,
    // 2 timeshift buffer, 1 or 3 while a recording runs. Recording control
    // sets it through the timeshift information (tests do the same).
    KTAVTimeshiftState GetTimeshiftState() const;
    // Whether the preview pipeline holds a recorder sink (type 2).
    bool IsPreviewPipelineRecording();
    // Set while the output shows the timeshift playback instead of live.
    bool IsTimeshiftPlaybackActive() const { return mTimeshiftPlaybackActive.load(); }
    // Recording control clears it when a recording from the timeshift buffer
    // stops and the playback goes.
    void SetTimeshiftPlaybackActive(bool active) { mTimeshiftPlaybackActive.store(active); }
    // Pauses the main capture device's own unit (source type 9, usage 1,
    // a device named "Osprey S+") when standby is wanted and no output sink
    // is attached, else lets it run; remember keeps the request.
    void UpdateDeviceStandby(bool standby, bool remember);
    // A context is active when its pipeline exists and is initialised and
    // its player and audio renderer are known. Without context: the
    // timeshift one.
    bool IsPlaybackContextActive(KTAVPlaybackContextID context = KTAVPlaybackContextTimeshift) const;
    // The context's "Audio Mute"; ErrNullPointer without audio renderer.
    KTAVResult SetPlaybackAudioMute(bool mute) { return SetPlaybackAudioMute(KTAVPlaybackContextTimeshift, mute); }
    KTAVResult SetPlaybackAudioMute(KTAVPlaybackContextID context, bool mute);
    bool GetPlaybackAudioMute(KTAVPlaybackContextID context);
    // The preview pipeline's live-commentary source, added or removed; ErrNotFound
    // without a preview pipeline.
    KTAVResult AddPreviewLiveCommentarySource();
    KTAVResult RemovePreviewLiveCommentarySource();
    // The context's live flag (its live-since time when it becomes live),
    // and the preview pipeline's "Preview Is Live"; ErrNotFound without
    // preview pipeline. Without context: the timeshift one.
    KTAVResult SetPlaybackLive(bool live) { return SetPlaybackLive(KTAVPlaybackContextTimeshift, live); }
    KTAVResult SetPlaybackLive(KTAVPlaybackContextID context, bool live);

    // Playback pipelines: made by the installed factory (the layer that
    // holds the pipeline classes); none until installed.
    using PlaybackPipelineFactory = std::function<KTAVUnitPtr(const KTAVPlaybackPipelineParameters&)>;
    void SetPlaybackPipelineFactory(PlaybackPipelineFactory factory);
    // Makes the context's pipeline (the timeshift one stays paused, a
    // played file runs), registers it, configures it and makes it a
    // settings listener; a failure stops it again.
    KTAVResult StartPlayback(const std::string& path, uintptr_t previewTarget, bool timeshift);
    KTAVResult CreatePlaybackPipeline(KTAVPlaybackContextID context, const std::string& path, uintptr_t previewTarget,
                                      bool timeshift, KTAVUnitPtr* pipeline);
    // Stops and forgets an active context's pipeline; output sinks in the
    // timeshift pipeline go back to the preview pipeline first.
    void StopPlaybackPipeline(bool timeshift);
    KTAVPlaybackStatus GetPlaybackStatus(KTAVPlaybackContextID context);
    // ErrUnknown when not active; OkNoDataChanged while live.
    KTAVResult PlayPlayback(KTAVPlaybackContextID context);
    KTAVResult PausePlayback(KTAVPlaybackContextID context);
    // ErrInvalidState when not active. Not direct: the player runs for the
    // time of the position write.
    KTAVResult SeekPlayback(KTAVPlaybackContextID context, KTAVTimestamp position, bool direct);
    void SetPlaybackScrubbingMode(KTAVPlaybackContextID context, int32_t mode);
    // The preview's 10-bit flag, and the matching decoder choice set again.
    void PreparePlaybackDecoder(KTAVPlaybackContextID context);

    // Timeshift playback: the invalid time (or, while playing, less than a
    // second before the end) means back to live; anything else shows the
    // timeshift playback at that position. ErrInvalidState without
    // timeshift playback; Ok and nothing done while a replay runs.
    KTAVResult SetTimeshiftPosition(KTAVTimestamp position);
    // Pauses (from live: a second before live) or resumes; always Ok.
    KTAVResult PauseTimeshift(bool pause);
    // Shows the timeshift from the position for the duration on the NDI
    // sink (or the type-9 sink), which moves to the timeshift pipeline and
    // back. ErrInvalidParameter below 20 ms or for the invalid time,
    // ErrInvalidOperation without that output, ErrInvalidState while a
    // replay runs.
    KTAVResult StartReplay(KTAVTimestamp position, int64_t durationMs, bool secondOutput);
    void StopReplay();
    bool IsReplayActive() const { return mReplayActive.load(); }
    // True from StartReplay until its thread has put the output back.
    bool IsReplayRunning() const { return mReplayRunning.load(); }

    // Recording control, carried out by the installed recording layer
    // (KTAVRecordingControlInterface): a recording of a type (1 ordinary,
    // 2 its sub-recording, 3 the timeshift buffer, 4 its sub-recording) of
    // the sources (the main source when none), its stop (an empty ID stops
    // the main recording and every sub-recording), live commentary, the
    // recording log and thumbnail. Without a recording layer the starts
    // answer ErrNotImplemented and the stops do nothing.
    KTAVResult StartRecordingInternal(const std::vector<KTAVSourceDescriptor>& sources, int32_t type,
                                      const std::string& name, const KTAV_Recording::KTAVRecordingMetaData& metadata,
                                      bool isRestart);
    void StopRecordingInternal(const std::string& recordingID, bool timeshiftWasRunning,
                               const KTAV_Recording::KTAVRecordingMetaData& metadata, bool isRestart);
    KTAVResult AddLiveCommentarySource();
    KTAVResult AddRecorderForSources(const std::vector<KTAVSourceDescriptor>& sources, int32_t type,
                                     int32_t clipContentType);
    KTAVResult StopLiveCommentaryRecording(const KTAV_Recording::KTAVRecordingMetaData& metadata);
    void ScheduleRecordingThumbnail(const KTAVUnitPtr& pipeline, int64_t delayMs);
    // The shown pipeline's next picture as a PNG file: the timeshift
    // playback's while it shows the past, else the preview pipeline's, else
    // the first playback pipeline's; ErrInvalidState without any.
    KTAVResult RequestSnapshot(const std::string& path, int32_t width);
    KTAVResult RequestSnapshotAndReloadSource(const std::string& path, int32_t data, int32_t width);
    std::string GetCurrentRecordingFullPath() const;
    int64_t GetRecordingStartTime() const;
    // Stores the state; unless silent, "TimeShift State" tells its observers.
    void SetTimeshiftState(KTAVTimeshiftState state, bool silent);
    KTAVResult StopRecordingFileMonitor();
    KTAVResult StopRecordingConversion();
    // The recursive lock under which the timeshift start and stop run.
    CNoxThreadMutex& GetRecordingMutex() { return mRecordingMutex; }
    // Stops the timeshift on the restart thread, waits 100 ms and starts it
    // again; a request made before that start is served by it. The teardown
    // lets the restart end first (without its start); ErrNotInitialized once
    // the teardown began, until the next Init.
    KTAVResult RestartTimeshiftAsync();
    // A recording from the timeshift buffer at the playback position: the
    // bookkeeping, the writer told where the recording starts, the output
    // back to live and the start lines in the recording log. Never
    // overwrites: ErrInvalidParameter when a file exists at the path,
    // ErrInvalidState when the timeshift does not play or its position lies
    // outside the buffer.
    KTAVResult StartRecordingFromTimeshiftBuffer(const std::string& path);

private:
    friend class KTAVManagerTesting;

    KTAVManager();
    // Runs the teardown; never called in the product, which keeps the
    // manager until the process ends.
    ~KTAVManager();

    // Pauses the pipelines, deinitialises and releases every unit (sinks,
    // pipelines, sources, filters), then clears the pools, shuts the GPUs,
    // stops the recording monitor, deletes the temporary files and writes
    // the settings file.
    void Teardown();

    // The pipeline GetPreviewPipelineName names, else the first registered
    // pipeline of type 1; empty when none.
    KTAVUnitPtr FindPreviewPipeline();
    // The pipeline of the timeshift playback; empty while no timeshift plays.
    KTAVUnitPtr GetTimeshiftPipeline() const;
    // The pipeline whose picture is shown, as RequestSnapshot picks it.
    KTAVUnitPtr FindShownPipeline();
    static KTAVPipelineInterface* AsPipeline(const KTAVUnitPtr& unit);
    KTAVPlaybackContext& Context(KTAVPlaybackContextID context);
    const KTAVPlaybackContext& Context(KTAVPlaybackContextID context) const;
    static bool IsActive(const KTAVPlaybackContext& context);
    // The timeshift pipeline as the output-sink moves see it.
    void PublishTimeshiftPipeline(const KTAVUnitPtr& pipeline);
    // SetTimeshiftPosition; the replay start passes its own position on.
    KTAVResult SetTimeshiftPositionInternal(KTAVTimestamp position, bool fromReplayStart);
    void ReplayThreadProc(int64_t durationMs, bool secondOutput, int64_t startMs);
    static bool IsPreviewPipeline(const KTAVUnitPtr& unit);
    // Wakes the devices and has `addSink` add an output sink to the pipeline
    // `target`; `addSink` tells whether the pipeline now has it. A missing
    // pipeline or sink is reported.
    void StartOutputSink(const KTAVUnitPtr& target, const std::function<bool(KTAVPipelineInterface&)>& addSink);
    // The main capture device UpdateDeviceStandby and RecreateDeviceUnit act on.
    KTAVUnitPtr FindStandbyDevice();

    KTAVResult RegisterIfMade(const KTAVResult& result, const KTAVUnitPtr& made, KTAVUnitPtr& unit);
    std::string GetSettingsFilePath() const;
    void AppendUnitBlock(std::string& table, const KTAVUnitPtr& unit, const std::vector<KTAVUnitPtr>& units,
                         int depth, bool withPinStatistics);
    static KTAVSourceDescriptor DescribeSource(const KTAVUnitPtr& unit, bool withUsageType, bool anyDevicePath);

    // Guards the pool pointers, not the pools: each pool has its own mutex.
    mutable std::mutex mMemoryPoolMutex;
    std::shared_ptr<KTAVMemoryPoolRAM> mMemoryPoolRAM;
    std::map<int64_t, std::shared_ptr<KTAVMemoryPoolGPU>> mMemoryPoolsGPU;

    std::atomic<bool> mInitialized{false};

    CNoxThreadMutex mUnitListMutex{true};
    std::list<KTAVUnitPtr> mPipelines;
    std::list<KTAVUnitPtr> mSources;
    std::list<KTAVUnitPtr> mSinks;
    std::list<KTAVUnitPtr> mFilters;

    const std::shared_ptr<KTAVTimeshiftInformation> mTimeshiftInformation;
    const std::shared_ptr<KTAVFileLogger> mFileLogger;

    // Changes go through its Apply, under its own mutex.
    KTAVEngineSettings mEngineSettings;
    mutable std::mutex mSettingsFilePathMutex;
    std::string mSettingsFilePath;

    CNoxThreadMutex mSourceListMutex{true};
    std::vector<KTAVSourceDescriptor> mSourceList;
    std::vector<KTAVSourceDescriptor> mAvailableSources;
    std::atomic<bool> mSourceListDirty{true};

    CNoxThreadMutex mVideoEncoderListMutex{true};
    std::vector<KTAVVideoEncoderDescriptor> mVideoEncoders;

    KTAVManagerDeviceChangeHandler mDeviceChangeHandler{*this};

    // Set only by the manager's test controls.
    mutable std::mutex mTestingMutex;
    std::optional<KTAVVideoFrameRateFps_t> mCanvasFramerateForTesting;
    std::optional<KTCSizeInteger> mCanvasSizeForTesting;
    std::string mPreviewPipelineName;

    const KTAVFourCC mCanvasFourCC = KTAVMakeFourCC("NV12");

    // The output shows the timeshift playback instead of live.
    std::atomic<bool> mTimeshiftPlaybackActive{false};

    // Size, stride and rate change under mCanvasMutex.
    mutable std::mutex mCanvasMutex;
    // 0 x 0 at rate 0, 16 : 9, no colour value; NV12 from the constructor on.
    KTAVVideoFormat mCanvasFormat;
    std::atomic<bool> mVideoEncodersDirty{true};
    std::atomic<bool> mFrameRateWarningShown{false};
    // At most one message a minute.
    KTAVLogThrottle mLogThrottle{KTAVDuration::OneMinute(), 1};
    // Spares the canvas tick the test mutex while no test rate is set.
    std::atomic<bool> mCanvasFramerateOverridden{false};

    mutable std::mutex mPipelineFactoryMutex;
    PreviewPipelineFactory mPreviewPipelineFactory;
    // Written by StopCurrentPipelines, read by RestartCurrentPipelines, on
    // the application's thread.
    KTAVPipelineRestartInfo mRestartInfo;
    std::atomic<bool> mDeviceStandbyRequested{false};
    // Set by the timeshift playback (and by tests) under mTestingMutex.
    KTAVUnitPtr mTimeshiftPipeline;
    // The last device standby request (standby, remember), for the test controls.
    mutable std::mutex mStandbyMutex;
    std::vector<std::pair<bool, bool>> mDeviceStandbyRequests;
    CNoxThreadMutex mRecordingMutex{true};

    // Guards both playback contexts; taken after the timeshift and the
    // recording locks, never before them.
    mutable CNoxThreadMutex mPlaybackMutex{true};
    KTAVPlaybackContext mMainPlayback;
    KTAVPlaybackContext mTimeshiftPlayback;
    PlaybackPipelineFactory mPlaybackPipelineFactory;
    std::atomic<bool> mReplayActive{false};
    std::atomic<bool> mReplayStopRequested{false};
    std::atomic<bool> mReplayRunning{false};

    // Serialises the timeshift start and stop, which may nest on one thread
    // (a failed start stops again). A member, so that it outlives every
    // thread that may still take it while the process ends.
    CNoxThreadMutex mTimeshiftMutex{true};
    KTAVTimeshiftRestarter mTimeshiftRestarter;
};
