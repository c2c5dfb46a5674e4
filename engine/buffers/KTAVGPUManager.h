#pragma once

#include "engine/buffers/KTAVGPUInfo.h"
#include "engine/core/KTAVResult.h"

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class KTAVGPUInterface;

// The process's register of GPUs: the list the platform reports, and every
// GPU object opened so far, each opened (made and initialised) the first
// time its GPU ID is asked for and kept until Deinit. One guard serialises
// every operation; it is taken before any GPU object's own mutexes.
class KTAVGPUManager {
public:
    // The one manager, made empty on first use and never destroyed.
    static KTAVGPUManager* GetInstance();

    KTAVGPUManager(const KTAVGPUManager&) = delete;
    KTAVGPUManager& operator=(const KTAVGPUManager&) = delete;
    virtual ~KTAVGPUManager();

    // Lists the GPUs again: ErrNotFound, with list and flag unchanged, when
    // the platform lists none. Opened objects are not touched.
    KTAVResult Init();
    // Deinitialises and drops every opened object, in opening order; the
    // list stays.
    void Deinit();
    bool IsInitialized() const;

    std::vector<KTAVGPUInfo> GetGPUList() const;
    // The first listed description with that ID; ErrNotFound when none.
    KTAVResult GetGPUInfo(int64_t gpuID, KTAVGPUInfo* info) const;
    // The opened object of a GPU ID, opened on first use. A failed opening
    // changes nothing: the next call tries again.
    KTAVResult GetGPU(int64_t gpuID, std::shared_ptr<KTAVGPUInterface>* gpu);
    // The index-th listed GPU of that kind (-1: of any kind), as GetGPU.
    KTAVResult GetGPUByIndex(int32_t kind, int32_t index, std::shared_ptr<KTAVGPUInterface>* gpu);
    // The index-th listed GPU whose name is exactly name, as GetGPU.
    KTAVResult GetGPUByName(const std::string& name, int32_t index, std::shared_ptr<KTAVGPUInterface>* gpu);
    // Whether a listed GPU has exactly this kind.
    bool HasGPUOfKind(int32_t kind) const;

private:
    friend class KTAVGPUManagerTesting;
    KTAVGPUManager() = default;

    KTAVResult GetGPUInfoLocked(int64_t gpuID, KTAVGPUInfo* info) const;
    KTAVResult GetGPULocked(int64_t gpuID, std::shared_ptr<KTAVGPUInterface>* gpu);
    KTAVResult OpenGPU(const KTAVGPUInfo& info, std::shared_ptr<KTAVGPUInterface>* gpu);

    mutable std::recursive_mutex mGuard;
    std::list<std::shared_ptr<KTAVGPUInterface>> mOpened;
    std::vector<KTAVGPUInfo> mList;
    bool mInitialized = false;
};
