#pragma once

#include "engine/buffers/KTAVFourCC.h"
#include "engine/buffers/KTAVVideoFrameRateFpsExact.h"
#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVUnitPtr.h"
#include "engine/manager/KTAVSourceDescriptor.h"
#include "engine/manager/KTAVVideoEncoderDescriptor.h"
#include "engine/settings/KTAVEngineSettings.h"
#include "engine/units/KTAVFilterCreationDescriptor.h"
#include "engine/units/KTAVSinkCreationDescriptor.h"
#include "engine/units/KTAVSourceCreationDescriptor.h"
#include "portable-core/geometry/KTCSizeInteger.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class KTAVFileLogger;
class KTAVMemoryPoolGPU;
class KTAVMemoryPoolRAM;
class KTAVTimeshiftInformation;
class KTAVVideoEncoderSelector;

// The engine's top object: one per process, never destroyed. It owns the
// RAM memory pool and one GPU memory pool per GPU, through which every
// media buffer's storage takes and gives back its bytes. It keeps every
// registered unit in three lists in creation order (sources, sinks, filters;
// video encoders are filters), guarded by one recursive mutex, the unit mutex.
class KTAVManager {
public:
    // The one manager, made on first use (thread-safe) and never deleted.
    static KTAVManager* GetInstance();

    KTAVManager(const KTAVManager&) = delete;
    KTAVManager& operator=(const KTAVManager&) = delete;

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

    // The mutex of the three unit lists; a parent's child mutex is taken
    // before it.
    CNoxThreadMutex& GetUnitListMutex() { return mUnitListMutex; }
    // Appends a unit to the list of its kind: KTAVSource to the sources,
    // KTAVSink to the sinks, KTAVFilter to the filters. ErrInvalidParameter
    // for a null unit or one of another kind.
    KTAVResult RegisterUnit(const KTAVUnitPtr& unit);
    // Takes a unit out of the list of its kind: Ok when it was there,
    // ErrNotFound when it was in no list.
    KTAVResult ReleaseUnit(const KTAVUnitPtr& unit);
    // A copy, taken under the unit mutex, of every registered unit: sources,
    // filters, then sinks, each in creation order.
    std::vector<KTAVUnitPtr> GetAllUnits();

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
    // OkNoDataChanged and does nothing more. The listeners hear of the change
    // on a thread of their own with notify, else on the calling thread before
    // this returns. With save the settings file is written and the result is
    // the write's (ErrInvalidPath while no settings file is known).
    KTAVResult SetEngineSettings(const KTAVEngineSettings& settings, bool notify, bool save);

    // The canvas of a unit's pipeline, or the manager's own with an empty
    // unit. While the manager keeps no pipelines both come from the
    // settings: "maxPreviewFramerateFps" and "maxPreviewResolution".
    KTAVVideoFrameRateFps_t GetCanvasFramerate(const KTAVUnitPtr& unit, bool recording);
    KTCSizeInteger GetCanvasSize(const KTAVUnitPtr& unit);
    // A copy of the list of usable video encoders, empty while no encoder
    // class is registered.
    std::vector<KTAVVideoEncoderDescriptor> GetAvailableVideoEncoders();
    // The first registered source that the pipeline with this object ID owns
    // (directly or further up), whose usage type is 1 (main) and whose owner
    // is not itself a source; an empty descriptor when there is none. Its
    // device path is the source's "Device Path" property when it has one.
    KTAVSourceDescriptor GetMainSourceDescriptor(const std::string& pipelineID);
    // The object ID of the preview pipeline; empty when there is none.
    std::string GetPreviewPipelineName() const;
    // The pipeline (a KTAVPipelineInterface) that unit belongs to: unit
    // itself or the first of its owners, going up. ErrNotFound when a unit
    // on the way has no owner, ErrNullPointer without a unit.
    KTAVResult FindPipelineForUnit(const KTAVUnitPtr& unit, KTAVUnitPtr& pipeline);
    // The FourCC of the canvas pictures: 'NV12'.
    KTAVFourCC GetCanvasFourCC() const { return mCanvasFourCC; }

private:
    friend class KTAVManagerTesting;

    KTAVManager();
    ~KTAVManager();

    KTAVResult RegisterIfMade(const KTAVResult& result, const KTAVUnitPtr& made, KTAVUnitPtr& unit);

    // Guards the pool pointers, not the pools: each pool has its own mutex.
    mutable std::mutex mMemoryPoolMutex;
    std::shared_ptr<KTAVMemoryPoolRAM> mMemoryPoolRAM;
    std::map<int64_t, std::shared_ptr<KTAVMemoryPoolGPU>> mMemoryPoolsGPU;

    CNoxThreadMutex mUnitListMutex{true};
    std::list<KTAVUnitPtr> mSources;
    std::list<KTAVUnitPtr> mSinks;
    std::list<KTAVUnitPtr> mFilters;

    const std::shared_ptr<KTAVTimeshiftInformation> mTimeshiftInformation;
    const std::shared_ptr<KTAVFileLogger> mFileLogger;

    // Changes go through its Apply, under its own mutex.
    KTAVEngineSettings mEngineSettings;
    mutable std::mutex mSettingsFilePathMutex;
    std::string mSettingsFilePath;

    CNoxThreadMutex mVideoEncoderListMutex{true};
    std::vector<KTAVVideoEncoderDescriptor> mVideoEncoders;

    // Set only by the manager's test controls.
    mutable std::mutex mTestingMutex;
    std::optional<KTAVVideoFrameRateFps_t> mCanvasFramerateForTesting;
    std::string mPreviewPipelineName;

    const KTAVFourCC mCanvasFourCC = KTAVMakeFourCC("NV12");
};
