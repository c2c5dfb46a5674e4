/*
 * Binds to the NDI runtime through dlopen rather than at link time, and keeps library handle,
 * function table and sender in step. Load fills them in that order and undoes the earlier ones
 * when a later one fails. Unload releases them in reverse, because the sender can only be
 * destroyed through the table, and the table comes from the open library. Reset swaps just the
 * sender and leaves the library open.
 */
#include "engine/sinks/NDILoader.h"

#include "engine/core/KTAVApplicationFolders.h"
#include "portable-core/base/NoxSleep.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"
#include "portable-core/time/NoxWallClock.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

constexpr const char* kRuntimeFileName = "libndi.so.3";
constexpr const char* kDefaultRuntimePath = "/usr/local/lib/libndi.so.3";
constexpr const char* kLoadEntry = "NDIlib_v3_load";
constexpr int64_t kUnloadHoldMs = 500;

int64_t WallClockMilliseconds()
{
    return GetTimeOfDayNs() / 1000000;
}

} // namespace

NDILoader::~NDILoader()
{
    // Named with its class because a destructor no longer reaches an override in a derived class.
    NDILoader::Unload();
}

std::string NDILoader::GetRuntimePathFromEnvironment()
{
    const char* folder = std::getenv("NDI_RUNTIME_DIR_V3");
    // An empty variable counts as unset, which also keeps path.back() below from being called on
    // an empty string.
    if (folder == nullptr || *folder == '\0')
        return std::string();
    std::string path(folder);
    // "/opt/ndi" and "/opt/ndi/" both give "/opt/ndi/libndi.so.3".
    if (path.back() != '/')
        path += '/';
    return path + kRuntimeFileName;
}

const char* NDILoader::GetDefaultRuntimePath()
{
    return kDefaultRuntimePath;
}

KTAVResult NDILoader::Load()
{
    if (mLibHandle != nullptr || mLibMethods != nullptr)
        return KTAVResult::OkNoDataChanged;

    // What each place tried said, so that a refused runtime is told apart
    // from a missing one.
    std::string tried;
    std::string path;
    const auto open = [&](const std::string& candidate) {
        // RTLD_LOCAL keeps the runtime's symbols out of the global scope, so the entry point has
        // to be looked up through this handle.
        mLibHandle = dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (mLibHandle != nullptr) {
            path = candidate;
            return;
        }
        // Read once and kept, since dlerror clears its message when read; it may be null, which
        // std::string must not be built from.
        const char* error = dlerror();
        tried += (tried.empty() ? "" : "; ") + (error != nullptr ? std::string(error) : candidate + ": not loadable");
    };
    const std::string fromEnvironment = GetRuntimePathFromEnvironment();
    if (!fromEnvironment.empty())
        open(fromEnvironment);
    if (mLibHandle == nullptr)
        open(kDefaultRuntimePath);
    if (mLibHandle == nullptr)
        return KTAVResult(KTAVResult::ErrCouldNotOpenFile, "no NDI runtime could be opened (%s)", tried.c_str());

    auto load = reinterpret_cast<NDIlib_v3_load_fn>(dlsym(mLibHandle, kLoadEntry));
    if (load != nullptr)
        mLibMethods = load();
    // Reached with a null table both when the entry is missing and when it returned none; `load`
    // is only compared after the close, not called.
    if (mLibMethods == nullptr) {
        CloseLibrary();
        return load == nullptr
                   ? KTAVResult(KTAVResult::ErrNotFound, "the NDI runtime %s has no \"%s\"", path.c_str(), kLoadEntry)
                   : KTAVResult(KTAVResult::ErrNotFound, "\"%s\" of the NDI runtime %s gave no function table",
                                kLoadEntry, path.c_str());
    }

    CreateSender();
    if (mLibInstance == nullptr) {
        // Without a sender nothing could ever be published: report it.
        mLibMethods = nullptr;
        CloseLibrary();
        return KTAVResult(KTAVResult::ErrUnknown, "the NDI runtime %s made no sender", path.c_str());
    }
    return KTAVResult::Ok;
}

void NDILoader::Unload()
{
    CNoxThreadMutexLocker locker(mLibLock);
    if (mLibInstance != nullptr) {
        if (mInitTimeMsec > 0) {
            // With a start at 10000 and the clock at 10200, the wait is 10000 + 500 - 10200 = 300
            // ms; from 10500 on there is none. The lock stays held during the sleep.
            const int64_t wait = mInitTimeMsec + kUnloadHoldMs - WallClockMilliseconds();
            if (wait > 0)
                SleepNanoseconds(wait * 1000000);
            mInitTimeMsec = 0;
        }
        if (mLibMethods != nullptr)
            mLibMethods->NDIlib_send_destroy(mLibInstance);
        mLibInstance = nullptr;
    }
    mLibMethods = nullptr;
    CloseLibrary();
}

void NDILoader::Reset()
{
    CNoxThreadMutexLocker locker(mLibLock);
    if (mLibInstance == nullptr || mLibMethods == nullptr)
        return;
    mLibMethods->NDIlib_send_destroy(mLibInstance);
    mLibInstance = nullptr;
    CreateSender();
}

void NDILoader::CreateSender()
{
    // Must stay alive until the create call returns, as the settings hold only a pointer into it.
    const std::string name = GetApplicationName(false);
    NDIlib_send_create_t settings{};
    settings.p_ndi_name = name.c_str();
    settings.p_groups = nullptr;
    settings.clock_video = true;
    settings.clock_audio = false;
    // May be null; Load checks for that after the call.
    mLibInstance = mLibMethods->NDIlib_send_create(&settings);
}

void NDILoader::CloseLibrary()
{
    if (mLibHandle != nullptr) {
        dlclose(mLibHandle);
        mLibHandle = nullptr;
    }
}
