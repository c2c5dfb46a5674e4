#pragma once

#include "platform/metal/MTLSoftwareGPUDeviceSpec.h"
#include "platform/metal/MTLSoftwareGPUOperation.h"
#include "platform/metal/MTLTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Test controls of the software GPU.
class MTLSoftwareGPUTesting {
public:
    // Replaces the devices (and their registry entries). Devices handed out
    // earlier stay usable.
    static void SetDevices(const std::vector<MTLSoftwareGPUDeviceSpec>& specs);
    // Back to what PONTARO_SOFTWARE_GPUS asks for now.
    static void UseDefaultDevices();
    // Sends a device notification about the device at deviceIndex (a device
    // outside the list is sent as none) to every observer, on this thread.
    // Answers how many observers were called.
    static size_t PostDeviceNotification(size_t deviceIndex, const MTLDeviceNotificationName& name);
    static size_t GetObserverCount();
    // Returns once every command queue has run what was committed to it and
    // called its completion handlers.
    static void WaitUntilIdle();
    // Holds every command queue's work (committed buffers wait, their
    // handlers are not called) until released. Never wait for idle while
    // paused.
    static void PauseQueues();
    static void ReleaseQueues();

    // The heaps of the device at deviceIndex that are still alive: one per
    // set of copy resources a GPU object holds on it (0 for no such device).
    static int64_t GetCopyResourceCount(size_t deviceIndex);
    // The next count runs of the operation on the device at deviceIndex
    // fail; 0 clears what is left.
    static void FailOperation(size_t deviceIndex, MTLSoftwareGPUOperation operation, int count = 1);
    // The n-th texture made from now on (by any device or texture cache)
    // cannot be made; 0 clears it.
    static void FailNthTexture(int n);
    // Textures of every device alive now.
    static int64_t GetLiveTextureCount();
    // Command buffers alive now (recorded, queued or running).
    static int64_t GetLiveCommandBufferCount();

    // Strict mode: a render pass whose load action is DontCare starts with
    // every byte of its attachment poisoned (MTLValidation::kPoisonByte).
    static void SetStrictMode(bool strict);
    // Synchronous queues run a committed buffer, handlers included, on the
    // committing thread (unless paused).
    static void SetSynchronousQueues(bool synchronous);
    // The command log: while on, one line per recorded call ("encoder
    // compute", "viewport x y w h", "fragment texture 1 64x32", "dispatch
    // <function> 4x2x1 of 16x16x1", "draw 3 6 into 64x32", "copy 0,0 64x32
    // to 8,8", "commit <label>"). Starting clears it.
    static void StartCommandLog();
    static void StopCommandLog();
    static std::vector<std::string> GetCommandLog();
};
