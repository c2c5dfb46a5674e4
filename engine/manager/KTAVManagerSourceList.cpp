// The manager's list of the sources it could open, and its answers about the
// sources of its pipelines.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVDevicePlatformInterface.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVManagerPlatformHooks.h"
#include "engine/manager/KTAVRecordingServicesInterface.h"
#include "engine/units/KTAVSource.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>

namespace {

// Gathers and caches the sources that could be opened, and separately describes the units held in
// mSources. Two lists share mSourceListMutex: mSourceList as gathered, and mAvailableSources,
// which callers get and which may hold one added placeholder. RebuildSourceList fills only the
// first, so GetAvailableSources fills the second right after it. The pipeline queries walk
// mSources under mUnitListMutex and copy each match into a descriptor, and the Find methods then
// choose among those copies without that lock.
constexpr int32_t kMainUsageType = 1;
constexpr int32_t kLiveCommentaryUsageType = 2;
constexpr int32_t kPlaceholderSourceType = 13;

// Takes the second list by value so that its elements can be moved; a temporary passed in is not
// copied element by element.
void Append(std::vector<KTAVSourceDescriptor>& list, std::vector<KTAVSourceDescriptor> more)
{
    list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// The source types whose units name a device by path.
bool HasDevicePath(int32_t sourceType)
{
    switch (sourceType) {
    case 2:
    case 3:
    case 4:
    case 9:
    case 10:
    case 11:
        return true;
    default:
        return false;
    }
}

} // namespace

// The unit must be a non-null KTAVSource, since the cast is unchecked. Without withUsageType the
// usage type stays 0, so such a descriptor cannot be matched by usage later.
KTAVSourceDescriptor KTAVManager::DescribeSource(const KTAVUnitPtr& unit, bool withUsageType, bool anyDevicePath)
{
    auto* source = static_cast<KTAVSource*>(unit.get());
    KTAVSourceDescriptor descriptor;
    static_cast<KTAVUnitDescriptor&>(descriptor) = MakeUnitDescriptor(unit);
    descriptor.mSourceType = source->GetSourceType();
    descriptor.mUsageType = withUsageType ? source->GetSourceSubType() : 0;
    // anyDevicePath waives the type test but not the property test. Type 13 with the flag off
    // keeps an empty path even if the unit has the property; with the flag on, the path is read.
    if ((anyDevicePath || HasDevicePath(descriptor.mSourceType)) && source->HasProperty(kKTAVPropDevicePath))
        descriptor.mDevicePath = source->GetStringProperty(kKTAVPropDevicePath);
    return descriptor;
}

// Also runs with mSourceListMutex already held by GetAvailableSources, so that mutex has to allow
// locking again on the same thread.
void KTAVManager::RebuildSourceList()
{
    CNoxThreadMutexLocker locker(mSourceListMutex);
    std::vector<KTAVSourceDescriptor> sources = GetAvailableSourcesPlatformSpecific();
    Append(sources, KTAVDevicePlatformInterface::Get().GetTestSourceDescriptors());
    Append(sources, KTAVRecordingServicesInterface::Get().GetFilePlayerSourceDescriptors());
    if (mDeviceChangeHandler.IsInitialized())
        Append(sources, mDeviceChangeHandler.GetAvailableSources());
    mSourceList = std::move(sources);
}

std::vector<KTAVSourceDescriptor> KTAVManager::GetAvailableSources(int32_t sourceType, int32_t usageType,
                                                                   bool forceRebuild)
{
    std::vector<KTAVSourceDescriptor> sources;
    bool cached = false;
    {
        CNoxThreadMutexLocker locker(mSourceListMutex);
        // Tests the gathered list but returns the completed one. An empty gathered list never
        // counts as cached, so the next call gathers again even if a placeholder was added.
        if (!mSourceListDirty.load() && !forceRebuild && !mSourceList.empty()) {
            sources = mAvailableSources;
            cached = true;
        }
    }
    if (!cached) {
        // Read before the list's mutex: a settings listener may ask for the
        // list while the settings' mutex is held.
        const KTAVSourceSelector selected = GetEngineSettings().primarySource;
        CNoxThreadMutexLocker locker(mSourceListMutex);
        RebuildSourceList();
        sources = mSourceList;
        // The source the settings select stays listed while nobody reports it.
        if (selected.sourceDeviceType == kPlaceholderSourceType) {
            // Type and path must both match, so a reported placeholder with another path does not
            // stop the selected one from being added.
            const bool present = std::any_of(sources.begin(), sources.end(), [&](const KTAVSourceDescriptor& s) {
                return s.mSourceType == kPlaceholderSourceType && s.mDevicePath == selected.sourceDevicePath;
            });
            if (!present)
                sources.emplace_back(kPlaceholderSourceType, 0, "Vantrel", selected.sourceDevicePath, "");
        }
        mAvailableSources = sources;
        mSourceListDirty.exchange(false);
    }
    if (sourceType == 0 && usageType == 0)
        return sources;
    std::vector<KTAVSourceDescriptor> filtered;
    for (const KTAVSourceDescriptor& source : sources) {
        // Zero matches everything: source type 0 with usage type 1 keeps each source of usage 1.
        // Only the local copy is filtered, so the cache stays whole.
        if ((sourceType == 0 || source.mSourceType == sourceType) && (usageType == 0 || source.mUsageType == usageType))
            filtered.push_back(source);
    }
    return filtered;
}

// A null pipeline turns the ownership filter off, and all sources are described.
std::vector<KTAVSourceDescriptor> KTAVManager::GetSourceDescriptors(const KTAVUnitPtr& pipeline)
{
    std::vector<KTAVSourceDescriptor> descriptors;
    CNoxThreadMutexLocker locker(mUnitListMutex);
    for (const KTAVUnitPtr& unit : mSources) {
        if (pipeline && !static_cast<KTAVSource*>(unit.get())->IsOwnedBy(pipeline))
            continue;
        descriptors.push_back(DescribeSource(unit, true, true));
    }
    return descriptors;
}

std::vector<KTAVSourceDescriptor> KTAVManager::GetSourceDescriptors(const std::string& pipelineID)
{
    return GetSourceDescriptors(FindUnitByID(pipelineID));
}

std::vector<KTAVSourceDescriptor> KTAVManager::GetPipelineSourceDescriptors(const std::string& pipelineID)
{
    std::vector<KTAVSourceDescriptor> descriptors;
    CNoxThreadMutexLocker locker(mUnitListMutex);
    for (const KTAVUnitPtr& pipeline : mPipelines) {
        if (static_cast<KTAVUnit*>(pipeline.get())->GetObjectID() != pipelineID)
            continue;
        for (const KTAVUnitPtr& unit : mSources) {
            // Counts direct ownership only, unlike the IsOwnedBy test in GetSourceDescriptors. One
            // hold of mUnitListMutex covers both lists.
            if (static_cast<KTAVUnit*>(unit.get())->IsDirectlyOwnedBy(pipeline))
                descriptors.push_back(DescribeSource(unit, false, false));
        }
    }
    return descriptors;
}

// Leaves out untouched and returns ErrInvalidState when nothing qualifies.
KTAVResult KTAVManager::FindMainSourceDescriptor(const std::string& pipelineID, KTAVSourceDescriptor& out)
{
    KTAVResult result = KTAVResult::ErrInvalidState;
    const std::vector<KTAVSourceDescriptor> sources = GetSourceDescriptors(pipelineID);
    std::vector<const KTAVSourceDescriptor*> qualifying;
    for (const KTAVSourceDescriptor& source : sources) {
        const KTAVUnitDescriptor owner = GetUnitDescriptorByID(source.mOwnerID);
        const bool ownerIsSource = !owner.mID.empty() && owner.mUnitKind == KTAVUnitKindSource;
        // A main-usage source owned by a pipeline qualifies at once; one owned by another source
        // is a part and needs the child test below.
        bool qualifies = source.mUsageType == kMainUsageType && !ownerIsSource;
        // A composite source, which owns its parts as sources, is the main source.
        if (!qualifies) {
            for (const KTAVUnitDescriptor& child : GetChildUnitDescriptors(source.mID))
                qualifies = qualifies || child.mUnitKind == KTAVUnitKindSource;
        }
        if (qualifies)
            qualifying.push_back(&source);
    }
    // Having no sources at all is accepted quietly. Three sources with none qualifying, or with
    // two, trigger the assertion, and with two the first in list order is still returned.
    if (qualifying.size() != 1 && !sources.empty())
        KTAVAssertionFailed();
    if (!qualifying.empty()) {
        out = *qualifying.front();
        result = KTAVResult::Ok;
    }
    return result;
}

KTAVResult KTAVManager::FindLiveCommentarySourceDescriptor(const std::string& pipelineID, KTAVSourceDescriptor& out)
{
    KTAVResult result = KTAVResult::ErrInvalidState;
    const std::vector<KTAVSourceDescriptor> sources = GetSourceDescriptors(pipelineID);
    std::vector<const KTAVSourceDescriptor*> qualifying;
    for (const KTAVSourceDescriptor& source : sources) {
        if (source.mUsageType == kLiveCommentaryUsageType)
            qualifying.push_back(&source);
    }
    // Having no commentary source is a normal answer here, so only a second one asserts.
    if (qualifying.size() > 1)
        KTAVAssertionFailed();
    if (!qualifying.empty()) {
        out = *qualifying.front();
        result = KTAVResult::Ok;
    }
    return result;
}

// Drops the result code, so a default descriptor comes back when none is found. Callers that must
// tell the cases apart need FindMainSourceDescriptor.
KTAVSourceDescriptor KTAVManager::GetMainSourceDescriptor(const std::string& pipelineID)
{
    KTAVSourceDescriptor descriptor;
    FindMainSourceDescriptor(pipelineID, descriptor);
    return descriptor;
}

KTAVSourceDescriptor KTAVManager::GetLiveCommentarySourceDescriptor(const std::string& pipelineID)
{
    KTAVSourceDescriptor descriptor;
    FindLiveCommentarySourceDescriptor(pipelineID, descriptor);
    return descriptor;
}
