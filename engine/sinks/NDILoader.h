#pragma once

#include "engine/core/KTAVResult.h"
#include "platform/ndi/NDIlib.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <cstdint>
#include <string>

// Opens the NDI runtime at run time, takes its version-3 function table and
// owns the one sender that goes with it, named with the engine-wide display
// name. The runtime is looked for first in the folder that
// NDI_RUNTIME_DIR_V3 names (read at every Load), then at
// "/usr/local/lib/libndi.so.3".
//
// Holders read the receiver count and send through mLibMethods and
// mLibInstance themselves; the NDI sink does so under mLibLock.
class NDILoader {
public:
    NDILoader() = default;
    // Unloads: the sender is destroyed and the library closed.
    virtual ~NDILoader();
    NDILoader(const NDILoader&) = delete;
    NDILoader& operator=(const NDILoader&) = delete;

    // Ok with a table and a sender; ErrCouldNotOpenFile when the library
    // does not open, ErrNotFound when it offers no table, ErrUnknown when no
    // sender can be made (the library is closed again in both). A failure's
    // message names the library tried or found and why it was refused. A
    // loaded loader answers OkNoDataChanged and changes nothing.
    virtual KTAVResult Load();
    // Destroys the sender, forgets the table and closes the library.
    virtual void Unload();
    // A new sender in place of the old one, when both a sender and a table
    // are there.
    virtual void Reset();

    // The file names Load tries, in order.
    static std::string GetRuntimePathFromEnvironment();
    static const char* GetDefaultRuntimePath();

protected:
    CNoxThreadMutex mLibLock{true};
    const NDIlib_v3* mLibMethods = nullptr;
    NDIlib_send_instance_t mLibInstance = nullptr;
    // Nothing fills it.
    std::string mNDIVersion;
    void* mLibHandle = nullptr;
    // Unload keeps the sender until 500 ms after this wall-clock time; 0 = none.
    int64_t mInitTimeMsec = 0;

private:
    // Creates the sender with the fixed settings.
    void CreateSender();
    void CloseLibrary();
};
