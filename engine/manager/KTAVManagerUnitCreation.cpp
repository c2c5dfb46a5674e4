// The manager's creation and lookup of units by type code.

#include "engine/manager/KTAVManager.h"
#include "engine/core/KTAVConstantsFileNames.h"
#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVSink.h"
#include "engine/units/KTAVSource.h"
#include "engine/units/KTAVUnitFactories.h"
#include "engine/units/KTAVVideoEncoderInterface.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

namespace {

// The one filter type FindVideoEncoder accepts. A filter of this type is expected to implement
// KTAVVideoEncoderInterface as well.
constexpr int32_t kVideoEncoderFilterType = 5;

// The owner and lookup-name tests shared by the lookups.
bool MatchesOwnerAndName(const KTAVUnit& unit, const KTAVUnitPtr& owner, const std::string& lookupName)
{
    // A null owner turns the first test off and an empty lookup name the second. With both given,
    // both must hold.
    if (owner && !unit.IsOwnedBy(owner))
        return false;
    return lookupName.empty() || unit.GetLookupName() == lookupName;
}

} // namespace

// A unit the factories made joins the manager's lists and is handed out; on
// failure the caller's reference stays as it was.
KTAVResult KTAVManager::RegisterIfMade(const KTAVResult& result, const KTAVUnitPtr& made, KTAVUnitPtr& unit)
{
    // The unit is in the manager's lists before the caller gets it, so a caller that holds a new
    // unit can already find it through the lookups.
    if (result.Succeeded()) {
        RegisterUnit(made);
        unit = made;
    }
    return result;
}

// The factory fills made while the arguments of RegisterIfMade are evaluated. That works in
// whatever order they are evaluated, because made is passed by reference and read only inside the
// call; passed by value, it could be copied while still null.
KTAVResult KTAVManager::CreateSource(const KTAVSourceCreationDescriptor& descriptor, KTAVUnitPtr& unit,
                                     const KTAVUnitPtr& owner, bool createPins)
{
    KTAVUnitPtr made;
    return RegisterIfMade(CreateSourceUnit(descriptor, made, owner, createPins), made, unit);
}

KTAVResult KTAVManager::CreateSink(const KTAVSinkCreationDescriptor& descriptor, KTAVUnitPtr& unit,
                                   const KTAVUnitPtr& owner, bool initialise)
{
    KTAVUnitPtr made;
    return RegisterIfMade(CreateSinkUnit(descriptor, made, owner, initialise), made, unit);
}

KTAVResult KTAVManager::CreateFilter(const KTAVFilterCreationDescriptor& descriptor, KTAVUnitPtr& unit,
                                     const KTAVUnitPtr& owner, bool initialise)
{
    KTAVUnitPtr made;
    return RegisterIfMade(CreateFilterUnit(descriptor, made, owner, initialise), made, unit);
}

// A made encoder takes the same way as the other units; FindVideoEncoder later looks for it among
// the filters.
KTAVResult KTAVManager::CreateVideoEncoder(const KTAVVideoEncoderSelector& selector, KTAVUnitPtr& unit,
                                           const KTAVUnitPtr& owner, bool initialise, uint8_t encoderFlag)
{
    KTAVUnitPtr made;
    return RegisterIfMade(CreateVideoEncoderUnit(selector, made, owner, initialise, encoderFlag), made, unit);
}

// Zero stands for "any" in both type arguments, and a null owner for any owner. StartTimeshift
// asks for (0, 1) with the preview as owner: a source of whatever type, with sub-type 1, owned by
// the preview. The first match in list order wins, and unit keeps its old value when nothing
// matches.
KTAVResult KTAVManager::FindSource(int32_t sourceType, int32_t usageType, KTAVUnitPtr& unit, const KTAVUnitPtr& owner)
{
    CNoxThreadMutexLocker locker(mUnitListMutex);
    for (const KTAVUnitPtr& candidate : mSources) {
        auto* source = dynamic_cast<KTAVSource*>(candidate.get());
        if (source == nullptr)
            continue;
        if (sourceType != 0 && source->GetSourceType() != sourceType)
            continue;
        if (usageType != 0 && source->GetSourceSubType() != usageType)
            continue;
        if (owner && !source->IsOwnedBy(owner))
            continue;
        unit = candidate;
        return KTAVResult::Ok;
    }
    return KTAVResult::ErrNotFound;
}

// Unlike in FindSource, zero is no wildcard here: the sink type must be equal. Only the owner and
// the lookup name can be left open, and then the first fitting sink in list order is returned.
KTAVResult KTAVManager::FindSink(int32_t sinkType, KTAVUnitPtr& unit, const KTAVUnitPtr& owner,
                                 const std::string& lookupName)
{
    CNoxThreadMutexLocker locker(mUnitListMutex);
    for (const KTAVUnitPtr& candidate : mSinks) {
        auto* sink = dynamic_cast<KTAVSink*>(candidate.get());
        if (sink == nullptr || sink->GetSinkType() != sinkType || !MatchesOwnerAndName(*sink, owner, lookupName))
            continue;
        unit = candidate;
        return KTAVResult::Ok;
    }
    return KTAVResult::ErrNotFound;
}

// Works as FindSink does, on the filter list. With several filters of one type under one owner,
// the lookup name is what tells them apart.
KTAVResult KTAVManager::FindFilter(int32_t filterType, KTAVUnitPtr& unit, const KTAVUnitPtr& owner,
                                   const std::string& lookupName)
{
    CNoxThreadMutexLocker locker(mUnitListMutex);
    for (const KTAVUnitPtr& candidate : mFilters) {
        auto* filter = dynamic_cast<KTAVFilter*>(candidate.get());
        if (filter == nullptr || filter->GetFilterType() != filterType
            || !MatchesOwnerAndName(*filter, owner, lookupName))
            continue;
        unit = candidate;
        return KTAVResult::Ok;
    }
    return KTAVResult::ErrNotFound;
}

KTAVResult KTAVManager::FindVideoEncoder(int32_t encoderType, KTAVUnitPtr& unit, const KTAVUnitPtr& owner,
                                         const std::string& lookupName)
{
    CNoxThreadMutexLocker locker(mUnitListMutex);
    for (const KTAVUnitPtr& candidate : mFilters) {
        auto* filter = dynamic_cast<KTAVFilter*>(candidate.get());
        if (filter == nullptr || filter->GetFilterType() != kVideoEncoderFilterType)
            continue;
        // The encoder type is known only to the interface, while owner and name belong to the
        // unit, so both pointers to the same object are needed below.
        auto* encoder = dynamic_cast<KTAVVideoEncoderInterface*>(filter);
        if (encoder == nullptr) {
            // A filter that carries the encoder type without the interface breaks the rule above;
            // it is reported and passed over, and the search goes on.
            KTAVAssertionFailed();
            continue;
        }
        if (encoder->GetEncoderType() != encoderType || !MatchesOwnerAndName(*filter, owner, lookupName))
            continue;
        unit = candidate;
        return KTAVResult::Ok;
    }
    return KTAVResult::ErrNotFound;
}

// Type 3 yields the same name part from which StartTimeshift builds the path it expects for the
// ring file, so the two have to stay in step.
std::string KTAVManager::GetRecordingFilePrefix(int32_t recordingType)
{
    switch (recordingType) {
    case 2:
        return kKTAVSubtrackFilePrefix;
    case 3:
        return kKTAVTidebankFilePart;
    case 4:
        return kKTAVTidebankSubtrackFilePart;
    case 1:
        return kKTAVRecordingFilePrefix;
    default:
        // An unknown type is reported but still gets the prefix of type 1, so the caller has a
        // usable file name in each case.
        KTAVAssertionFailed();
        return kKTAVRecordingFilePrefix;
    }
}
