// The manager's unit registry seen from outside: look-ups by object ID,
// descriptors and the "ACTIVE UNITS" table.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVConstantsUnitTypes.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVPipelineInterface.h"
#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVPinQueueMode.h"
#include "engine/units/KTAVSink.h"
#include "engine/units/KTAVSource.h"
#include "engine/units/KTAVUnit.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <fcntl.h>
#include <unistd.h>

#include <iomanip>
#include <sstream>

namespace {

const char* const kTableRule = "========================================";
const char* const kTableDivider = "----------------------------------------";

// The cast is not checked at run time, so the pointer must refer to a KTAVUnit. Null stays null,
// and callers test for it before they use the result.
KTAVUnit* AsUnit(const KTAVUnitPtr& unit)
{
    return static_cast<KTAVUnit*>(unit.get());
}

// The descriptors of the units of one list that keep() accepts, made under
// the unit list's lock: the common part, then what fill() adds for the kind.
template <class Descriptor, class Units, class Keep, class Fill>
std::vector<Descriptor> DescribeUnits(CNoxThreadMutex& mutex, const Units& units, Keep keep, Fill fill)
{
    std::vector<Descriptor> descriptors;
    // Held over the whole walk, so keep() and fill() run with the list locked and the result shows
    // the list at one moment.
    CNoxThreadMutexLocker locker(mutex);
    for (const KTAVUnitPtr& unit : units) {
        if (!keep(unit))
            continue;
        Descriptor descriptor;
        // Assigns only the base part of the descriptor; the fields of the derived kind keep their
        // defaults until fill() sets them.
        static_cast<KTAVUnitDescriptor&>(descriptor) = KTAVManager::MakeUnitDescriptor(unit);
        fill(unit, descriptor);
        descriptors.push_back(std::move(descriptor));
    }
    return descriptors;
}

// Every unit of the list when owner is null, else those it owns.
auto OwnedBy(const KTAVUnitPtr& owner)
{
    // The owner is captured by reference, so the predicate must not outlive it. The callers here
    // use it up within the call that made it.
    return [&owner](const KTAVUnitPtr& unit) { return !owner || AsUnit(unit)->IsOwnedBy(owner); };
}

// The two lines of one pin's statistics.
void AppendPinLines(std::string& table, const std::string& prefix, const KTAVPinStatistics& pin)
{
    // A pin in passthrough mode gets the short form: frame rate and first timestamp, without
    // buffer figures or a time span.
    const bool passthrough = pin.queueMode == KTAVPinQueueModePassthrough;
    std::ostringstream line;
    line << std::fixed;
    line << prefix << (pin.isInput ? "IN  " : "OUT ") << pin.pinIndex << " \t(" << KTAVPinQueueModeName(pin.queueMode)
         << "): " << std::setprecision(2) << pin.frameRate << " fps ";
    if (!passthrough) {
        // The precision stays set on the stream, so both megabyte figures get one decimal while
        // the frame rate above has two. With byteCount 3145728 and maxByteCount 8388608 the line
        // reads "3.0 MB" and "max: ... 8.0 MB".
        line << pin.bufferCount << " buffers with " << std::setprecision(1)
             << static_cast<double>(pin.byteCount) / 1048576.0 << " MB " << "(max: " << pin.maxBufferCount
             << " buffers, " << static_cast<double>(pin.maxByteCount) / 1048576.0 << " MB)";
    }
    line << "\n" << prefix << "\t" << pin.firstTimestamp.ToString();
    if (!passthrough) {
        line << " - " << pin.lastTimestamp.ToString() << " => "
             << (pin.lastTimestamp - pin.firstTimestamp).ToString();
    }
    line << "\n";
    table += line.str();
}

} // namespace

// A linear search over all kinds of units. The first one with the ID is returned, or null, on
// which the ID-based methods below build.
KTAVUnitPtr KTAVManager::FindUnitByID(const std::string& objectID)
{
    for (const KTAVUnitPtr& unit : GetAllUnits()) {
        if (AsUnit(unit)->GetObjectID() == objectID)
            return unit;
    }
    return KTAVUnitPtr();
}

bool KTAVManager::HasUnitWithID(const std::string& objectID)
{
    return FindUnitByID(objectID) != nullptr;
}

KTAVUnitDescriptor KTAVManager::GetUnitDescriptorByID(const std::string& objectID)
{
    KTAVUnitPtr unit = FindUnitByID(objectID);
    return unit ? MakeUnitDescriptor(unit) : KTAVUnitDescriptor();
}

// A missing unit reads as uninitialized, the same as one that really is in that state.
// HasUnitWithID tells the two apart.
KTAVUnitState KTAVManager::GetUnitStateByID(const std::string& objectID)
{
    KTAVUnitPtr unit = FindUnitByID(objectID);
    return unit ? AsUnit(unit)->GetUnitState() : KTAVUnitStateUninitialized;
}

// Here a missing unit does show, as ErrNotFound; otherwise the result is the unit's own.
KTAVResult KTAVManager::SetUnitStateByID(const std::string& objectID, KTAVUnitState state)
{
    KTAVUnitPtr unit = FindUnitByID(objectID);
    return unit ? AsUnit(unit)->SetUnitState(state) : KTAVResult(KTAVResult::ErrNotFound);
}

// Null is reported and gives a default descriptor, so callers always get an object back.
KTAVUnitDescriptor KTAVManager::MakeUnitDescriptor(const KTAVUnitPtr& unit)
{
    KTAVUnitDescriptor descriptor;
    if (!unit) {
        KTAVAssertionFailed();
        return descriptor;
    }
    KTAVUnit& u = *AsUnit(unit);
    descriptor.mName = u.GetFriendlyName();
    descriptor.mID = u.GetObjectID();
    // The order decides for a unit that fits more than one test: whatever implements the pipeline
    // interface counts as a pipeline, even if it is also a source, sink or filter. If no test
    // fits, the kind keeps its default.
    if (dynamic_cast<KTAVPipelineInterface*>(&u) != nullptr)
        descriptor.mUnitKind = KTAVUnitKindPipeline;
    else if (dynamic_cast<KTAVSource*>(&u) != nullptr)
        descriptor.mUnitKind = KTAVUnitKindSource;
    else if (dynamic_cast<KTAVSink*>(&u) != nullptr)
        descriptor.mUnitKind = KTAVUnitKindSink;
    else if (dynamic_cast<KTAVFilter*>(&u) != nullptr)
        descriptor.mUnitKind = KTAVUnitKindFilter;
    descriptor.mIsOwned = u.HasOwner();
    descriptor.mOwnerName = u.GetOwnerName();
    descriptor.mOwnerID = u.GetOwnerID();
    descriptor.mLookupName = u.GetLookupName();
    return descriptor;
}

// Looks through the pipelines only: the ID of a source or sink gives ErrNotFound, although
// FindUnitByID would find it. The caller's pointer target is written on success alone.
KTAVResult KTAVManager::FindPipelineByID(const std::string& objectID, KTAVUnitPtr* pipeline)
{
    if (pipeline == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    CNoxThreadMutexLocker locker(mUnitListMutex);
    for (const KTAVUnitPtr& candidate : mPipelines) {
        if (AsUnit(candidate)->GetObjectID() == objectID) {
            *pipeline = candidate;
            return KTAVResult::Ok;
        }
    }
    return KTAVResult::ErrNotFound;
}

// The GPU belongs to the pipeline, so the unit's pipeline is looked up first and its error is
// handed on unchanged.
KTAVResult KTAVManager::GetGPUForUnit(const KTAVUnitPtr& unit, std::shared_ptr<KTAVGPUInterface>* gpu)
{
    if (!unit || gpu == nullptr) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    KTAVUnitPtr pipeline;
    KTAVResult result = FindPipelineForUnit(unit, pipeline);
    if (!result.Succeeded())
        return result;
    // The cast result is used directly, so success of FindPipelineForUnit has to mean a unit that
    // implements KTAVPipelineInterface.
    return dynamic_cast<KTAVPipelineInterface*>(pipeline.get())->GetGPU(gpu);
}

// Acts on the whole pipeline of the unit, not on the unit alone. A null GPU is refused, so this
// method cannot be used to take one away.
KTAVResult KTAVManager::SetGPUForUnit(const KTAVUnitPtr& unit, const std::shared_ptr<KTAVGPUInterface>& gpu)
{
    if (!unit || !gpu) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    KTAVUnitPtr pipeline;
    KTAVResult result = FindPipelineForUnit(unit, pipeline);
    if (!result.Succeeded())
        return result;
    return dynamic_cast<KTAVPipelineInterface*>(pipeline.get())->SetGPU(gpu);
}

// Matches owner IDs against the root's ID and lists each child directly before its own
// descendants. If A owns B and C, and B owns D, the recursive call for A gives B, D, C and the
// plain one B, C; the root is not part of the result. The same unit list is handed down, so all
// levels work on one state. Ownership must not form a cycle, or the recursion would not end.
std::vector<KTAVUnitPtr> KTAVManager::GetChildUnits(const KTAVUnitPtr& root, const std::vector<KTAVUnitPtr>& units,
                                                    bool recursive)
{
    std::vector<KTAVUnitPtr> children;
    if (!root)
        return children;
    const std::string rootID = AsUnit(root)->GetObjectID();
    for (const KTAVUnitPtr& unit : units) {
        const std::string ownerID = AsUnit(unit)->GetOwnerID();
        // A unit without an owner has no owner ID and must not count as a child, not even of a
        // root whose own ID is empty.
        if (ownerID.empty() || ownerID != rootID)
            continue;
        children.push_back(unit);
        if (recursive) {
            std::vector<KTAVUnitPtr> below = GetChildUnits(unit, units, true);
            children.insert(children.end(), below.begin(), below.end());
        }
    }
    return children;
}

std::vector<KTAVUnitDescriptor> KTAVManager::GetUnitDescriptors(bool recursive, const KTAVUnitPtr& root)
{
    // One list serves the whole walk, so units created or removed meanwhile cannot make the levels
    // disagree.
    const std::vector<KTAVUnitPtr> units = GetAllUnits();
    std::vector<KTAVUnitDescriptor> descriptors;
    // With a root, only what lies below it is listed, without the root itself.
    if (root) {
        for (const KTAVUnitPtr& child : GetChildUnits(root, units, recursive))
            descriptors.push_back(MakeUnitDescriptor(child));
        return descriptors;
    }
    for (const KTAVUnitPtr& unit : units) {
        // Owned units are skipped here because they come in below their owner; listing them here
        // too would double them in the recursive case.
        if (AsUnit(unit)->HasOwner())
            continue;
        descriptors.push_back(MakeUnitDescriptor(unit));
        if (recursive) {
            for (const KTAVUnitPtr& child : GetChildUnits(unit, units, true))
                descriptors.push_back(MakeUnitDescriptor(child));
        }
    }
    return descriptors;
}

std::vector<KTAVUnitDescriptor> KTAVManager::GetUnitDescriptors(const std::string& rootID, bool recursive)
{
    // An ID that no unit has turns into a null root, which selects the listing from the ownerless
    // units.
    return GetUnitDescriptors(recursive, FindUnitByID(rootID));
}

// Direct children only. The IDs are compared as strings and the owner is not looked up, so it need
// not be in the list itself.
std::vector<KTAVUnitDescriptor> KTAVManager::GetChildUnitDescriptors(const std::string& ownerID)
{
    std::vector<KTAVUnitDescriptor> descriptors;
    for (const KTAVUnitPtr& unit : GetAllUnits()) {
        if (AsUnit(unit)->GetOwnerID() == ownerID)
            descriptors.push_back(MakeUnitDescriptor(unit));
    }
    return descriptors;
}

std::vector<KTAVUnitDescriptor> KTAVManager::GetChildUnitDescriptorsOf(const std::string& ownerID)
{
    return GetInstance()->GetChildUnitDescriptors(ownerID);
}

// A null pipeline lists all filters, otherwise those it owns.
std::vector<KTAVFilterUnitDescriptor> KTAVManager::GetFilterDescriptors(const KTAVUnitPtr& pipeline)
{
    return DescribeUnits<KTAVFilterUnitDescriptor>(
        mUnitListMutex, mFilters, OwnedBy(pipeline), [](const KTAVUnitPtr& unit, KTAVFilterUnitDescriptor& descriptor) {
            // The unchecked cast relies on mFilters holding nothing but KTAVFilter objects.
            descriptor.mFilterType = static_cast<KTAVFilter*>(unit.get())->GetFilterType();
        });
}

std::vector<KTAVFilterUnitDescriptor> KTAVManager::GetFilterDescriptors(const std::string& pipelineID)
{
    // An unknown ID gives a null pipeline and with it the unrestricted list. The other overloads
    // that take an ID behave alike.
    return GetFilterDescriptors(FindUnitByID(pipelineID));
}

std::vector<KTAVSinkUnitDescriptor> KTAVManager::GetSinkDescriptors(const KTAVUnitPtr& pipeline)
{
    return DescribeUnits<KTAVSinkUnitDescriptor>(
        mUnitListMutex, mSinks, OwnedBy(pipeline), [](const KTAVUnitPtr& unit, KTAVSinkUnitDescriptor& descriptor) {
            auto* sink = static_cast<KTAVSink*>(unit.get());
            descriptor.mSinkType = sink->GetSinkType();
            descriptor.mOutputFlag = sink->GetOutputFlag();
        });
}

std::vector<KTAVSinkUnitDescriptor> KTAVManager::GetSinkDescriptors(const std::string& pipelineID)
{
    return GetSinkDescriptors(FindUnitByID(pipelineID));
}

std::vector<KTAVSinkUnitDescriptor> KTAVManager::GetRecorderSinkDescriptors(const KTAVUnitPtr& pipeline)
{
    // The cheap type test comes first, so ownership is checked for recorders only.
    auto recorders = [&pipeline](const KTAVUnitPtr& unit) {
        return static_cast<KTAVSink*>(unit.get())->GetSinkType() == kKTAVRecorderSinkType && OwnedBy(pipeline)(unit);
    };
    return DescribeUnits<KTAVSinkUnitDescriptor>(
        mUnitListMutex, mSinks, recorders, [](const KTAVUnitPtr& unit, KTAVSinkUnitDescriptor& descriptor) {
            // The predicate has already ensured the type, so the constant is enough. The output
            // flag is not filled in here, unlike in GetSinkDescriptors.
            // StartRecordingFromTimeshiftBuffer compares the recording path with the timeshift
            // file to find the lookup name of the recorder that writes it.
            descriptor.mSinkType = kKTAVRecorderSinkType;
            descriptor.mRecordingPath =
                static_cast<KTAVSink*>(unit.get())->GetStringProperty(kKTAVPropRecordingFullPath);
        });
}

std::vector<KTAVSinkUnitDescriptor> KTAVManager::GetRecorderSinkDescriptors(const std::string& pipelineID)
{
    return GetRecorderSinkDescriptors(FindUnitByID(pipelineID));
}

std::vector<KTAVUnitDescriptor> KTAVManager::GetPipelineDescriptors(const KTAVUnitPtr& owner)
{
    // Pipelines have nothing beyond the common part, hence the empty fill.
    return DescribeUnits<KTAVUnitDescriptor>(mUnitListMutex, mPipelines, OwnedBy(owner),
                                             [](const KTAVUnitPtr&, KTAVUnitDescriptor&) {});
}

std::vector<KTAVUnitDescriptor> KTAVManager::GetPipelineDescriptors(const std::string& ownerID)
{
    return GetPipelineDescriptors(FindUnitByID(ownerID));
}

// The count in the heading covers all units, owned ones included, while the loop starts a block
// for ownerless units only; the others appear indented inside these. Without units the table is
// the rule, "0 ACTIVE UNITS" and the rule again.
std::string KTAVManager::GetActiveUnitsTable(bool withPinStatistics)
{
    const std::vector<KTAVUnitPtr> units = GetAllUnits();
    std::string table = std::string(kTableRule) + "\n" + std::to_string(units.size()) + " ACTIVE UNITS\n";
    if (!units.empty()) {
        table += std::string(kTableDivider) + "\n";
        for (const KTAVUnitPtr& unit : units) {
            if (!AsUnit(unit)->HasOwner())
                AppendUnitBlock(table, unit, units, 0, withPinStatistics);
        }
    }
    table += kTableRule;
    return table;
}

void KTAVManager::AppendUnitBlock(std::string& table, const KTAVUnitPtr& unit, const std::vector<KTAVUnitPtr>& units,
                                  int depth, bool withPinStatistics)
{
    KTAVUnit& u = *AsUnit(unit);
    std::string prefix;
    // Four spaces for each level: a unit at depth 2 starts with eight spaces and then the bar. Its
    // pin and property lines take the same prefix and so stay under it.
    for (int i = 0; i < depth; ++i)
        prefix += "    ";
    prefix += "| ";
    table += prefix + u.GetFriendlyName();
    const KTAVUnitState state = u.GetUnitState();
    // Running is the normal case and goes unmarked, which makes other states stand out.
    if (state != KTAVUnitStateRunning)
        table += std::string(" (") + GetUnitStateName(state) + ")";
    table += "\n";
    if (withPinStatistics) {
        std::vector<KTAVPinStatistics> inputs;
        std::vector<KTAVPinStatistics> outputs;
        // Looks the unit up again by its ID. If the manager or the unit is not initialized, both
        // lists come back empty and the block simply has no pin lines.
        GetPinStatistics(u.GetObjectID(), inputs, outputs);
        for (const auto* pins : {&inputs, &outputs}) {
            for (const KTAVPinStatistics& pin : *pins)
                AppendPinLines(table, prefix, pin);
        }
        if (u.GetPropertyMap() != nullptr) {
            const std::string dump = KTAVObject::DumpProperties(u.GetPropertyMap(), &u, prefix);
            if (!dump.empty())
                table += dump + "\n";
        }
    }
    // Direct children only, as each call goes one level deeper by itself; a recursive list here
    // would print grandchildren twice.
    for (const KTAVUnitPtr& child : GetChildUnits(unit, units, false))
        AppendUnitBlock(table, child, units, depth + 1, withPinStatistics);
}

void KTAVManager::WriteActiveUnitsTable(const std::string& path)
{
    // The table is complete before the file is opened, so an old file is not truncated until its
    // replacement is ready in memory.
    const std::string table = GetActiveUnitsTable(true);
    // Creates the file or empties an existing one. The umask still narrows the mode, and O_CLOEXEC
    // keeps the descriptor out of programs started by exec meanwhile.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    // A short write is a file error, and those are ignored.
    const ssize_t written = write(fd, table.data(), table.size());
    (void)written;
    close(fd);
}

void KTAVManager::GetPinStatistics(const std::string& objectID, std::vector<KTAVPinStatistics>& inputPins,
                                   std::vector<KTAVPinStatistics>& outputPins)
{
    // Cleared before the first return, so a caller that reuses its vectors never sees figures of
    // an earlier call.
    inputPins.clear();
    outputPins.clear();
    if (!IsInitialized())
        return;
    for (const KTAVUnitPtr& unit : GetAllUnits()) {
        KTAVUnit& u = *AsUnit(unit);
        // An uninitialized unit is passed over even when its ID fits, before its pins are touched.
        if (!u.IsInitialized() || u.GetObjectID() != objectID)
            continue;
        for (int index = 0; index < u.GetNumInputPins(); ++index) {
            std::shared_ptr<KTAVUnitInputPin> pin = u.GetInputPin(index);
            KTAVPinStatistics entry;
            // An input pin that is missing or gives no statistics is left out silently, whereas a
            // missing output pin is reported below.
            if (pin && pin->GetQueueStatistics(&entry).Succeeded()) {
                entry.isInput = true;
                // The index is the pin's number on the unit, not its place in the vector: if input
                // 0 gave nothing, the first entry has index 1.
                entry.pinIndex = index;
                inputPins.push_back(entry);
            }
        }
        for (int index = 0; index < u.GetNumOutputPins(); ++index) {
            std::shared_ptr<KTAVUnitOutputPin> pin = u.GetOutputPin(index);
            if (!pin) {
                KTAVAssertionFailed();
                continue;
            }
            KTAVPinStatistics entry;
            if (pin->GetQueueStatistics(&entry).Succeeded()) {
                entry.isInput = false;
                entry.pinIndex = index;
                outputPins.push_back(entry);
            }
        }
        // The first unit with the ID settles it, even if none of its pins gave figures.
        return;
    }
}
