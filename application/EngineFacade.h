#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/core/KTAVUnitPtr.h"
#include "engine/manager/KTAVSourceDescriptor.h"
#include "engine/manager/KTAVUnitDescriptor.h"
#include "engine/settings/KTAVEngineSettings.h"
#include "engine/settings/KTAVSettingsNotificationInterface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KVObserver;

// The engine as the application sees it: the manager, settings and folder
// operations it uses, and nothing more. The one in use is the manager's
// (EngineFacadeManager) unless a test installs another.
class EngineFacade {
public:
    virtual ~EngineFacade() = default;

    virtual void SetApplicationNames(const std::string& applicationName, const std::string& displayName,
                                     const std::string& thirdName) = 0;
    virtual bool IsManagerInitialized() = 0;
    virtual KTAVResult InitManager() = 0;
    virtual std::string GetApplicationSupportFolder(bool create) = 0;
    virtual std::string GetMoviesFolder(bool create) = 0;
    virtual KTAVResult LoadEngineSettings(const std::string& folder) = 0;

    virtual KTAVEngineSettings GetEngineSettings() = 0;
    virtual KTAVResult SetEngineSettings(const KTAVEngineSettings& settings, bool notifyOnNewThread, bool save) = 0;
    virtual void AddSettingsNotificationHandler(const std::shared_ptr<KTAVSettingsNotificationInterface>& handler) = 0;
    virtual void RemoveSettingsNotificationHandler(
        const std::shared_ptr<KTAVSettingsNotificationInterface>& handler) = 0;

    virtual std::vector<KTAVSourceDescriptor> GetAvailableSources(int32_t deviceType, int32_t usageType,
                                                                  bool rebuild) = 0;

    // The manager's device-change handler: there only while the manager is
    // initialised. It keeps the plain observer pointer until it is removed.
    virtual bool HasDeviceChangeHandler() = 0;
    virtual void AddDeviceChangeObserver(KVObserver* observer) = 0;
    virtual void RemoveDeviceChangeObserver(KVObserver* observer) = 0;

    // Capture: the preview pipeline with its main source and the NDI sink.
    // The pipeline's initialisation result.
    virtual KTAVResult InitPipeline(uint64_t previewTarget, bool callerFlag, int32_t outputs,
                                    int32_t mainSourceType) = 0;
    virtual void StartNDIOutput() = 0;
    virtual void StopNDIOutput() = 0;
    virtual void StopPreviewPipeline() = 0;
    // The registered pipelines (of any owner).
    virtual std::vector<KTAVUnitDescriptor> GetPipelineDescriptors() = 0;
    virtual KTAVUnitPtr FindUnitByID(const std::string& objectID) = 0;
    virtual KTAVSourceDescriptor GetMainSourceDescriptor(const std::string& pipelineID) = 0;
    // The oldest source unit of that source type and sub-type (0: any) of any
    // owner: Ok with the unit, or -13 when none matches.
    virtual KTAVResult FindSource(int32_t sourceType, int32_t subType, KTAVUnitPtr& unit) = 0;
    // The oldest NDI sink (sink type 8) of any owner and name; empty when none.
    virtual KTAVUnitPtr FindNDISink() = 0;

    // Loads the NDI runtime (making its sender) and unloads it again: the
    // load's result.
    virtual KTAVResult LoadAndUnloadNDIRuntime();

    static std::shared_ptr<EngineFacade> Current();
    // Installs another facade (null: the manager's again).
    static void Install(std::shared_ptr<EngineFacade> facade);
};
