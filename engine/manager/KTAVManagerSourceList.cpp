// The manager's answers about the sources of its pipelines.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/manager/KTAVManager.h"
#include "engine/units/KTAVSource.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

constexpr int32_t kMainUsageType = 1;

// The descriptor of a registered source unit, carrying the unit's own IDs.
KTAVSourceDescriptor DescribeSource(KTAVSource& source)
{
    KTAVSourceDescriptor descriptor;
    descriptor.mName = source.GetFriendlyName();
    descriptor.mUnitKind = KTAVUnitKindSource;
    descriptor.mID = source.GetObjectID();
    descriptor.mIsOwned = source.GetOwner() != nullptr;
    descriptor.mOwnerName = source.GetOwnerName();
    descriptor.mOwnerID = source.GetOwnerID();
    descriptor.mLookupName = source.GetLookupName();
    descriptor.mSourceType = source.GetSourceType();
    descriptor.mUsageType = source.GetSourceSubType();
    if (source.HasProperty(kKTAVPropDevicePath))
        descriptor.mDevicePath = source.GetStringProperty(kKTAVPropDevicePath);
    return descriptor;
}

} // namespace

KTAVSourceDescriptor KTAVManager::GetMainSourceDescriptor(const std::string& pipelineID)
{
    CNoxThreadMutexLocker locker(mUnitListMutex);
    for (const KTAVUnitPtr& unit : mSources) {
        auto* source = dynamic_cast<KTAVSource*>(unit.get());
        if (source == nullptr || !source->IsOwnedByID(pipelineID) || source->GetSourceSubType() != kMainUsageType)
            continue;
        // The parts of a composite source are not main sources themselves.
        KTAVUnitPtr owner = source->GetOwner();
        if (owner && dynamic_cast<KTAVSource*>(owner.get()) != nullptr)
            continue;
        return DescribeSource(*source);
    }
    return KTAVSourceDescriptor();
}
