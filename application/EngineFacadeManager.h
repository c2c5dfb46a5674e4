/*
 * Declares the concrete EngineFacade, so code written against that interface can reach the engine
 * without naming KTAVManager itself. The class declares no data members: it adds no state to its
 * base, and what callers set through it lives on the engine's side.
 */
#pragma once

#include "application/EngineFacade.h"

// The engine facade over the process's engine manager: every call goes on
// to KTAVManager or to the engine's folder functions unchanged.
class EngineFacadeManager : public EngineFacade {
public:
    void SetApplicationNames(const std::string& applicationName, const std::string& displayName,
                             const std::string& thirdName) override;
    bool IsManagerInitialized() override;
    // Reports failure through the KTAVResult rather than by a bool, so the caller has to look at
    // the result before relying on the manager.
    KTAVResult InitManager() override;
    std::string GetApplicationSupportFolder(bool create) override;
    std::string GetMoviesFolder(bool create) override;
    KTAVResult LoadEngineSettings(const std::string& folder) override;
    KTAVEngineSettings GetEngineSettings() override;
    KTAVResult SetEngineSettings(const KTAVEngineSettings& settings, bool notifyOnNewThread, bool save) override;
    void AddSettingsNotificationHandler(const std::shared_ptr<KTAVSettingsNotificationInterface>& handler) override;
    void RemoveSettingsNotificationHandler(const std::shared_ptr<KTAVSettingsNotificationInterface>& handler) override;
    std::vector<KTAVSourceDescriptor> GetAvailableSources(int32_t deviceType, int32_t usageType,
                                                          bool rebuild) override;
    bool HasDeviceChangeHandler() override;
    // The observer comes as a plain pointer, unlike the settings handler's shared_ptr, so the
    // signature carries no ownership and its lifetime is the caller's concern.
    void AddDeviceChangeObserver(KVObserver* observer) override;
    void RemoveDeviceChangeObserver(KVObserver* observer) override;
    KTAVResult InitPipeline(uint64_t previewTarget, bool callerFlag, int32_t outputs, int32_t mainSourceType) override;
    void StartNDIOutput() override;
    void StopNDIOutput() override;
    void StopPreviewPipeline() override;
    std::vector<KTAVUnitDescriptor> GetPipelineDescriptors() override;
    KTAVUnitPtr FindUnitByID(const std::string& objectID) override;
    KTAVSourceDescriptor GetMainSourceDescriptor(const std::string& pipelineID) override;
    // Gives two answers: the status as return value and the unit through the reference argument.
    KTAVResult FindSource(int32_t sourceType, int32_t subType, KTAVUnitPtr& unit) override;
    KTAVUnitPtr FindNDISink() override;
};
