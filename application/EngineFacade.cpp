/*
 * Hands out one shared engine facade, made on first request and replaceable through Install; a
 * mutex guards the pointer.
 */
#include "application/EngineFacade.h"

#include "application/EngineFacadeManager.h"
#include "engine/sinks/NDILoader.h"

#include <mutex>

namespace {

std::mutex sMutex;
std::shared_ptr<EngineFacade> sInstalled;

} // namespace

KTAVResult EngineFacade::LoadAndUnloadNDIRuntime()
{
    NDILoader loader;
    const KTAVResult result = loader.Load();
    loader.Unload();
    return result;
}

std::shared_ptr<EngineFacade> EngineFacade::Current()
{
    std::lock_guard<std::mutex> lock(sMutex);
    // Also true after Install was given null, so the next call makes a new manager facade.
    if (!sInstalled)
        sInstalled = std::make_shared<EngineFacadeManager>();
    return sInstalled;
}

void EngineFacade::Install(std::shared_ptr<EngineFacade> facade)
{
    std::lock_guard<std::mutex> lock(sMutex);
    sInstalled = std::move(facade);
}
