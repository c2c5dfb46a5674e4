/*
 * Forwards the application's engine calls to the single KTAVManager instance and to the global
 * folder functions. It keeps no state of its own, so a newly made facade sees the same engine as
 * the one before. Results are passed back unchanged, and the few fixed arguments ask for units of
 * any owner.
 */
#include "application/EngineFacadeManager.h"

#include "engine/core/KTAVApplicationFolders.h"
#include "engine/manager/KTAVManager.h"

// The leading "::" in the body picks the global function of the same name; without it the method
// would call itself. The two folder methods below do the same.
void EngineFacadeManager::SetApplicationNames(const std::string& applicationName, const std::string& displayName,
                                              const std::string& thirdName)
{
    ::SetApplicationNames(applicationName, displayName, thirdName);
}

bool EngineFacadeManager::IsManagerInitialized()
{
    return KTAVManager::GetInstance()->IsInitialized();
}

KTAVResult EngineFacadeManager::InitManager()
{
    return KTAVManager::GetInstance()->Init();
}

std::string EngineFacadeManager::GetApplicationSupportFolder(bool create)
{
    return ::GetApplicationSupportFolder(create);
}

std::string EngineFacadeManager::GetMoviesFolder(bool create)
{
    return ::GetMoviesFolder(create);
}

KTAVResult EngineFacadeManager::LoadEngineSettings(const std::string& folder)
{
    return KTAVManager::GetInstance()->LoadEngineSettings(folder);
}

KTAVEngineSettings EngineFacadeManager::GetEngineSettings()
{
    // The caller gets a copy. Changing it has no effect on the engine until it is handed to
    // SetEngineSettings.
    return KTAVManager::GetInstance()->GetEngineSettings();
}

KTAVResult EngineFacadeManager::SetEngineSettings(const KTAVEngineSettings& settings, bool notifyOnNewThread,
                                                  bool save)
{
    return KTAVManager::GetInstance()->SetEngineSettings(settings, notifyOnNewThread, save);
}

void EngineFacadeManager::AddSettingsNotificationHandler(
    const std::shared_ptr<KTAVSettingsNotificationInterface>& handler)
{
    KTAVManager::GetInstance()->AddSettingsNotificationHandler(handler);
}

void EngineFacadeManager::RemoveSettingsNotificationHandler(
    const std::shared_ptr<KTAVSettingsNotificationInterface>& handler)
{
    KTAVManager::GetInstance()->RemoveSettingsNotificationHandler(handler);
}

std::vector<KTAVSourceDescriptor> EngineFacadeManager::GetAvailableSources(int32_t deviceType, int32_t usageType,
                                                                           bool rebuild)
{
    return KTAVManager::GetInstance()->GetAvailableSources(deviceType, usageType, rebuild);
}

bool EngineFacadeManager::HasDeviceChangeHandler()
{
    // The device-change handler exists just while the manager is initialised, so that state
    // answers the question. Ask here before adding or removing an observer, as those two methods
    // fetch the handler without a check.
    return KTAVManager::GetInstance()->IsInitialized();
}

void EngineFacadeManager::AddDeviceChangeObserver(KVObserver* observer)
{
    // The handler keeps a plain pointer, so the observer must be removed before it is destroyed.
    KTAVManager::GetInstance()->GetDeviceChangeHandler().AddObserver(observer, false);
}

void EngineFacadeManager::RemoveDeviceChangeObserver(KVObserver* observer)
{
    KTAVManager::GetInstance()->GetDeviceChangeHandler().RemoveObserver(observer, false);
}

KTAVResult EngineFacadeManager::InitPipeline(uint64_t previewTarget, bool callerFlag, int32_t outputs,
                                             int32_t mainSourceType)
{
    return KTAVManager::GetInstance()->InitPipeline(previewTarget, callerFlag, outputs, mainSourceType);
}

void EngineFacadeManager::StartNDIOutput()
{
    KTAVManager::GetInstance()->StartNDIOutput();
}

void EngineFacadeManager::StopNDIOutput()
{
    KTAVManager::GetInstance()->StopNDIOutput();
}

void EngineFacadeManager::StopPreviewPipeline()
{
    KTAVManager::GetInstance()->StopPreviewPipeline();
}

std::vector<KTAVUnitDescriptor> EngineFacadeManager::GetPipelineDescriptors()
{
    // The empty unit stands for no particular owner, so pipelines of all owners are listed.
    return KTAVManager::GetInstance()->GetPipelineDescriptors(KTAVUnitPtr());
}

KTAVUnitPtr EngineFacadeManager::FindUnitByID(const std::string& objectID)
{
    return KTAVManager::GetInstance()->FindUnitByID(objectID);
}

KTAVSourceDescriptor EngineFacadeManager::GetMainSourceDescriptor(const std::string& pipelineID)
{
    return KTAVManager::GetInstance()->GetMainSourceDescriptor(pipelineID);
}

KTAVUnitPtr EngineFacadeManager::FindNDISink()
{
    KTAVUnitPtr sink;
    // Looks for sink type 8 with an empty owner and an empty name, which match any. The result
    // code is dropped because the pointer already tells: it stays empty when no sink is found.
    KTAVManager::GetInstance()->FindSink(8, sink, KTAVUnitPtr(), std::string());
    return sink;
}

KTAVResult EngineFacadeManager::FindSource(int32_t sourceType, int32_t subType, KTAVUnitPtr& unit)
{
    // The last argument, an empty unit, leaves the owner open. Here the result code is returned,
    // so a caller can tell a missing source (-13) from a found one before using the unit.
    return KTAVManager::GetInstance()->FindSource(sourceType, subType, unit, KTAVUnitPtr());
}
