/*
 * Gives a unit its pins, its state and its place in a tree of owners and children. Init creates
 * the pins; buffers written to the unit enter an input pin, and WriteBufferToOutputPin sends them
 * on to the connected receivers. State changes pass down to the children in a fixed order, and
 * Deinit takes down the pins and then the children. Input pins, output pins, children and lookup
 * name have separate mutexes, while state and flags are atomic. A unit must be held by a
 * shared_ptr before Init, because its pins refer back to it.
 */
#include "engine/units/KTAVUnit.h"

#include "engine/core/KTAVConstantsPinProperties.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/queues/KTAVQueueInterface.h"
#include "engine/queues/KTAVQueueStatistics.h"
#include "engine/units/KTAVFilter.h"
#include "engine/units/KTAVSink.h"
#include "engine/units/KTAVSource.h"
#include "engine/units/KTAVUnitInputPin.h"
#include "engine/units/KTAVUnitOutputPin.h"
#include "engine/units/KTAVUnitRegistrationInterface.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>

namespace {

// Filters of this type get their own place in SetUnitState's order, after the other filters.
constexpr int32_t kProcessorFilterType = 1;

} // namespace

// A derived class passes its own property list; null falls back to the base list. Only the pin
// counts are stored here: pins need GetSelf, which yields nothing while the constructor runs.
KTAVUnit::KTAVUnit(const std::string& friendlyName, const KVCMap* properties, int numInputPins, int numOutputPins)
    : KTAVObject(friendlyName, properties != nullptr ? properties : KTAVUnit::GetPropertyList()),
      mNumInputPins(numInputPins),
      mNumOutputPins(numOutputPins)
{
}

KTAVUnit::~KTAVUnit() = default;

const KVCMap* KTAVUnit::GetPropertyList()
{
    // Built on the first call and shared by all units afterwards; C++ makes this initialization
    // thread-safe. The two command entries are write-only and therefore have no getter.
    static const KVCMap* map =
        KVCMapBuilder<KTAVUnit>(KTAVObject::GetPropertyList())
            .Bool(kKTAVCmdDumpPinStatistics, KVCPropertyAccessWriteOnly, &KTAVUnit::DumpPinStatistics, nullptr)
            .Bool(kKTAVCmdResetPinStatistics, KVCPropertyAccessWriteOnly, &KTAVUnit::ResetPinStatistics, nullptr)
            .Bool(kKTAVPropUnitPauseState, KVCPropertyAccessReadWrite, &KTAVUnit::SetPauseState,
                  &KTAVUnit::GetPauseState)
            .Bool(kKTAVPropUnitVerboseLogging, KVCPropertyAccessReadWrite, &KTAVUnit::SetVerboseLogging,
                  &KTAVUnit::GetVerboseLogging)
            .Bool(kKTAVPropUnitPreserveBuffer, KVCPropertyAccessReadWrite, &KTAVUnit::SetPreserveBuffer,
                  &KTAVUnit::GetPreserveBuffer)
            .Double(kKTAVPropPinInput0FramerateFps, KVCPropertyAccessReadOnly, nullptr,
                    &KTAVUnit::GetInputPin0Framerate)
            .String(kKTAVPropPinOutput0ConnectedTo, KVCPropertyAccessReadOnly, nullptr,
                    &KTAVUnit::GetOutputPin0ConnectedTo)
            .String(kKTAVPropPinOutput1ConnectedTo, KVCPropertyAccessReadOnly, nullptr,
                    &KTAVUnit::GetOutputPin1ConnectedTo)
            .String(kKTAVPropPinOutput2ConnectedTo, KVCPropertyAccessReadOnly, nullptr,
                    &KTAVUnit::GetOutputPin2ConnectedTo)
            .Build();
    return map;
}

// Returns null for a unit that no shared_ptr holds, which includes the time during construction
// and destruction.
KTAVUnitPtr KTAVUnit::GetSelf()
{
    std::shared_ptr<KTAVObject> self = weak_from_this().lock();
    if (!self)
        return nullptr;
    // The aliasing constructor shares ownership with the KTAVObject pointer but points at this
    // KTAVUnit, so no cast from the base class is needed.
    return KTAVUnitPtr(self, this);
}

// Visits input pins, then output pins, taking one mutex at a time. The mutex is held while f runs,
// so the pins cannot be removed under it, and f should not wait for a thread that needs the same
// mutex.
template <typename F>
void KTAVUnit::ForEachPin(F&& f) const
{
    {
        CNoxThreadMutexLocker locker(mInputPinMutex);
        for (const auto& pin : mInputPins)
            f(pin.get());
    }
    CNoxThreadMutexLocker locker(mOutputPinMutex);
    for (const auto& pin : mOutputPins)
        f(pin.get());
}

// Expects a queue behind each pin and asserts otherwise, whereas SetPreserveBuffer passes over
// pins without one.
void KTAVUnit::SetVerboseLogging(bool verbose)
{
    mVerboseLogging.store(verbose, std::memory_order_release);
    ForEachPin([verbose](KTAVUnitPin* pin) {
        if (pin && pin->GetQueue())
            pin->GetQueue()->SetVerboseLogging(verbose);
        else
            KTAVAssertionFailed();
    });
}

bool KTAVUnit::GetVerboseLogging() const
{
    return mVerboseLogging.load(std::memory_order_acquire);
}

// The flag is stored even when there are no pins yet, but only pins present now have it set on
// their queues.
void KTAVUnit::SetPreserveBuffer(bool preserve)
{
    mPreserveBuffer.store(preserve, std::memory_order_release);
    ForEachPin([preserve](KTAVUnitPin* pin) {
        if (pin && pin->GetQueueMode() != KTAVPinQueueModeNone && pin->GetQueue())
            pin->GetQueue()->SetPreserveBuffer(preserve);
    });
}

bool KTAVUnit::GetPreserveBuffer() const
{
    return mPreserveBuffer.load(std::memory_order_acquire);
}

// Returns -1.0 when there is no rate to report. A unit declared without input pins does so
// quietly; one that declares a pin but has not created it, such as mNumInputPins 1 with an empty
// list, also asserts.
double KTAVUnit::GetInputPin0Framerate() const
{
    std::shared_ptr<KTAVUnitInputPin> pin;
    {
        CNoxThreadMutexLocker locker(mInputPinMutex);
        const auto pinCount = static_cast<int32_t>(mInputPins.size());
        if (mNumInputPins > pinCount)
            KTAVAssertionFailed();
        if (mNumInputPins < 1 || mNumInputPins > pinCount || !mInputPins[0])
            return -1.0;
        // Copied out so that the statistics are read without holding the pin mutex, while the
        // reference keeps the pin alive should Deinit run meanwhile.
        pin = mInputPins[0];
    }
    KTAVQueueStatistics statistics;
    if (!pin->GetQueueStatistics(&statistics).Succeeded())
        return -1.0;
    return statistics.frameRate;
}

std::string KTAVUnit::GetOutputPin0ConnectedTo() const
{
    return GetOutputPinConnectedTo(0);
}

std::string KTAVUnit::GetOutputPin1ConnectedTo() const
{
    return GetOutputPinConnectedTo(1);
}

std::string KTAVUnit::GetOutputPin2ConnectedTo() const
{
    return GetOutputPinConnectedTo(2);
}

// Names only the first receiver, even if the pin has several. The texts in brackets stand for a
// missing pin or receiver and are not delegate names.
std::string KTAVUnit::GetOutputPinConnectedTo(int index) const
{
    KTAVUnitOutputPin::ReceiverList receivers;
    {
        CNoxThreadMutexLocker locker(mOutputPinMutex);
        if (index < 0 || static_cast<size_t>(index) >= mOutputPins.size() || !mOutputPins[index])
            return "(no pin)";
        receivers = mOutputPins[index]->GetReceivers();
    }
    if (receivers.empty())
        return "(no receiver)";
    // Receivers are held weakly, so one that has been destroyed is reported like none at all.
    std::shared_ptr<KTAVMediaBufferDelegate> first = receivers.front().lock();
    if (!first)
        return "(no receiver)";
    return first->GetDelegateName();
}

// False means Running, not a return to some earlier state. On an uninitialized unit the call has
// no effect, because SetUnitState refuses it.
void KTAVUnit::SetPauseState(bool paused)
{
    SetUnitState(paused ? KTAVUnitStatePaused : KTAVUnitStateRunning);
}

bool KTAVUnit::GetPauseState() const
{
    return GetUnitState() == KTAVUnitStatePaused;
}

// Input pins get the threaded queue mode and output pins passthrough; CreatePins rejects a
// threaded output mode.
KTAVResult KTAVUnit::Init()
{
    return CreatePins(KTAVPinQueueModeThreaded, KTAVPinQueueModePassthrough);
}

// Appends pins without looking for existing ones, so it is meant to run once before each Deinit.
// Both checks come before the first pin is made, so a refusal leaves the unit without new pins.
KTAVResult KTAVUnit::CreatePins(KTAVPinQueueMode inputMode, KTAVPinQueueMode outputMode)
{
    KTAVUnitPtr self = GetSelf();
    if (!self) {
        // Pins refer to their unit, so a unit must be shared to have any.
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    if (mNumOutputPins > 0 && !KTAVUnitOutputPin::IsOutputQueueMode(outputMode)) {
        // A threaded output pin's worker would hand each buffer back to the
        // pin's own queue, for ever, and no receiver would get one.
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrInvalidParameter, "%s: output pins take no threaded queue mode (%d)",
                          GetFriendlyName().c_str(), static_cast<int>(outputMode));
    }
    {
        CNoxThreadMutexLocker locker(mInputPinMutex);
        for (int index = 0; index < mNumInputPins; ++index) {
            auto pin = std::make_shared<KTAVUnitInputPin>(index, self, inputMode);
            // Started before it joins the list, so GetInputPin does not hand out a pin that is not
            // yet running.
            pin->Start();
            mInputPins.push_back(std::move(pin));
        }
    }
    CNoxThreadMutexLocker locker(mOutputPinMutex);
    for (int index = 0; index < mNumOutputPins; ++index) {
        auto pin = std::make_shared<KTAVUnitOutputPin>(index, self, outputMode);
        pin->Start();
        mOutputPins.push_back(std::move(pin));
    }
    return KTAVResult::Ok;
}

// Compares the ownership records behind the weak pointers and not the objects. This still works
// when the last strong reference is gone, as when Deinit runs from a destructor, where locking
// either pointer would give null.
bool KTAVUnit::IsOwnerOf(const KTAVUnit& child) const
{
    std::weak_ptr<const KTAVObject> self = weak_from_this();
    // Neither pointer ordering before the other means that self is empty. Without this test, a
    // unit that was never shared would count as owner of any child that has no owner, since two
    // empty pointers compare as equivalent.
    if (self.owner_before(std::weak_ptr<void>()) == false && std::weak_ptr<void>().owner_before(self) == false)
        return false; // never shared, so nothing can refer to it
    return !child.mOwner.owner_before(self) && !self.owner_before(child.mOwner);
}

// Stops new work first, then removes output pins, input pins and children. The lists are empty
// afterwards, so a second call finds nothing left to release.
void KTAVUnit::Deinit()
{
    // Stored directly, because SetUnitState would offer the state to the children, which accept
    // only Paused and Running from there. Coming first, it makes the write methods turn buffers
    // away while the pins go.
    StoreUnitState(KTAVUnitStateUninitialized);
    {
        CNoxThreadMutexLocker locker(mOutputPinMutex);
        for (const auto& pin : mOutputPins) {
            if (pin)
                pin->Release();
        }
        // Drops the pins from last to first, the reverse of their creation, once all of them have
        // been released.
        while (!mOutputPins.empty())
            mOutputPins.pop_back();
    }
    {
        CNoxThreadMutexLocker locker(mInputPinMutex);
        for (const auto& pin : mInputPins) {
            if (pin)
                pin->Release();
        }
        while (!mInputPins.empty())
            mInputPins.pop_back();
    }
    CNoxThreadMutexLocker locker(mChildMutex);
    std::list<KTAVUnitPtr> children;
    // The loop works on a local list, so mChildren is already empty while the children are being
    // shut down.
    children.swap(mChildren);
    for (auto& child : children) {
        if (!child)
            continue;
        // A child may be listed here and yet belong to another unit. Such a child is deinitialized
        // but not released from the registration.
        if (IsOwnerOf(*child))
            KTAVUnitRegistrationInterface::Get().ReleaseUnit(child);
        child->Deinit();
        child.reset();
    }
}

KTAVUnitState KTAVUnit::GetUnitState() const
{
    return static_cast<KTAVUnitState>(mState.load(std::memory_order_acquire));
}

// Refuses an uninitialized unit, and does nothing if the state is already set, so children that
// differ from their parent are not brought into line by repeating the call.
KTAVResult KTAVUnit::SetUnitState(KTAVUnitState state)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    if (GetUnitState() == state)
        return KTAVResult::OkNoDataChanged;

    // Collects sources, sinks, ordinary filters and then the processor filter. The references are
    // copied so that the children are called without mChildMutex held.
    std::vector<KTAVUnitPtr> ordered;
    {
        CNoxThreadMutexLocker locker(mChildMutex);
        for (const auto& child : mChildren) {
            if (child && dynamic_cast<KTAVSource*>(child.get()))
                ordered.push_back(child);
        }
        for (const auto& child : mChildren) {
            if (child && dynamic_cast<KTAVSink*>(child.get()))
                ordered.push_back(child);
        }
        for (const auto& child : mChildren) {
            auto* filter = child ? dynamic_cast<KTAVFilter*>(child.get()) : nullptr;
            if (filter && filter->GetFilterType() != kProcessorFilterType)
                ordered.push_back(child);
        }
        for (const auto& child : mChildren) {
            auto* filter = child ? dynamic_cast<KTAVFilter*>(child.get()) : nullptr;
            if (filter && filter->GetFilterType() == kProcessorFilterType)
                ordered.push_back(child);
        }
        // A null child, or one that is neither source, sink nor filter, is missing from the list
        // and would not receive the state.
        if (ordered.size() != mChildren.size())
            KTAVAssertionFailed();
    }
    // Running goes from sources to processor, Paused the other way. Children added as processor P,
    // sink K and source S are set running as S, K, P and paused as P, K, S.
    if (state == KTAVUnitStatePaused)
        std::reverse(ordered.begin(), ordered.end());

    for (const auto& child : ordered) {
        // Any other state is not forwarded; the child keeps its own and the refusal is logged.
        KTAVResult result = (state == KTAVUnitStatePaused || state == KTAVUnitStateRunning)
                                ? child->SetUnitState(state)
                                : KTAVResult(KTAVResult::ErrInvalidState);
        result.LogIfFailed("<%s> Set child unit <%s> to state <%s> failed.", child->GetOwnerName().c_str(),
                           child->GetFriendlyName().c_str(), GetUnitStateName(state));
    }
    // The unit's own state changes whatever the children answered; a child
    // that did not follow keeps its own state, where its owner can read it.
    mState.exchange(state, std::memory_order_acq_rel);
    return KTAVResult::Ok;
}

// Sets the state without checks and without telling the children. Within this class it is the way
// out of Uninitialized, since SetUnitState refuses to act on a unit in that state.
void KTAVUnit::StoreUnitState(KTAVUnitState state)
{
    mState.exchange(state, std::memory_order_acq_rel);
}

bool KTAVUnit::IsInitialized() const
{
    return GetUnitState() != KTAVUnitStateUninitialized;
}

// The owner is held weakly, so parent and child do not keep each other alive. Listing the child
// with the owner is a separate step, AddChildUnit.
void KTAVUnit::SetOwner(const KTAVUnitPtr& owner)
{
    mOwner = owner;
}

KTAVResult KTAVUnit::WriteBuffer(KTAVMediaBufferPtr buffer)
{
    return WriteBufferToInputPin(0, std::move(buffer));
}

KTAVResult KTAVUnit::WriteBufferToInputPin(int index, KTAVMediaBufferPtr buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    std::shared_ptr<KTAVUnitInputPin> pin = GetInputPin(index);
    if (!pin) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    // Deinit may have run on another thread since the first check. The local reference keeps the
    // pin alive, but a unit that has been shut down should take no more buffers.
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    return pin->AddBuffer(std::move(buffer));
}

KTAVResult KTAVUnit::WriteBufferToOutputPin(int index, KTAVMediaBufferPtr buffer)
{
    if (!IsInitialized())
        return KTAVResult::ErrNotInitialized;
    std::shared_ptr<KTAVUnitOutputPin> pin = GetOutputPin(index);
    if (!pin) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    return pin->AddBuffer(std::move(buffer));
}

// Depends on the pins and not on the state: before Init or after Deinit the list is empty and the
// result is ErrNullPointer.
KTAVResult KTAVUnit::ConnectOutputPin(int index, std::shared_ptr<KTAVMediaBufferDelegate> receiver)
{
    CNoxThreadMutexLocker locker(mOutputPinMutex);
    if (index < 0 || static_cast<size_t>(index) >= mOutputPins.size() || !mOutputPins[index]) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    return mOutputPins[index]->AddReceiver(std::move(receiver));
}

KTAVResult KTAVUnit::DisconnectOutputPin(int index, std::shared_ptr<KTAVMediaBufferDelegate> receiver)
{
    CNoxThreadMutexLocker locker(mOutputPinMutex);
    if (index < 0 || static_cast<size_t>(index) >= mOutputPins.size() || !mOutputPins[index]) {
        KTAVAssertionFailed();
        return KTAVResult::ErrNullPointer;
    }
    return mOutputPins[index]->RemoveReceiver(std::move(receiver));
}

// Default for units that take no input. A derived class that handles buffers from its input pins
// has to override it.
KTAVResult KTAVUnit::InputMediaBufferReceived(std::shared_ptr<KTAVUnitInputPin> /*pin*/, int /*pinIndex*/,
                                              KTAVMediaBufferPtr /*buffer*/)
{
    KTAVAssertionFailed();
    return KTAVResult::ErrNotImplemented;
}

// An index out of range gives null without an assertion, which lets callers probe for a pin.
std::shared_ptr<KTAVUnitInputPin> KTAVUnit::GetInputPin(int index) const
{
    CNoxThreadMutexLocker locker(mInputPinMutex);
    if (index < 0 || static_cast<size_t>(index) >= mInputPins.size())
        return nullptr;
    return mInputPins[index];
}

std::shared_ptr<KTAVUnitOutputPin> KTAVUnit::GetOutputPin(int index) const
{
    CNoxThreadMutexLocker locker(mOutputPinMutex);
    if (index < 0 || static_cast<size_t>(index) >= mOutputPins.size())
        return nullptr;
    return mOutputPins[index];
}

// An owner that has been destroyed gives the same text as no owner at all.
std::string KTAVUnit::GetOwnerName() const
{
    KTAVUnitPtr owner = mOwner.lock();
    return owner ? owner->GetFriendlyName() : std::string("(not owned)");
}

std::string KTAVUnit::GetOwnerID() const
{
    KTAVUnitPtr owner = mOwner.lock();
    return owner ? owner->GetObjectID() : std::string();
}

bool KTAVUnit::IsOwnedBy(const KTAVUnitPtr& unit) const
{
    return unit && IsOwnedByID(unit->GetObjectID());
}

// Climbs the chain of owners until the ID matches or an owner is missing. If A owns B and B owns
// C, asking C for A's ID fails on B, goes on to B and succeeds there. A unit does not count as its
// own owner.
bool KTAVUnit::IsOwnedByID(const std::string& id) const
{
    KTAVUnitPtr owner = mOwner.lock();
    if (!owner)
        return false;
    if (owner->GetObjectID() == id)
        return true;
    return owner->IsOwnedByID(id);
}

bool KTAVUnit::IsDirectlyOwnedBy(const KTAVUnitPtr& unit) const
{
    KTAVUnitPtr owner = mOwner.lock();
    // The test for a live owner keeps a null argument from matching a unit that has no owner.
    return owner && owner == unit;
}

// Keeps the child alive through a strong reference but leaves its owner unset. Duplicates are not
// checked for; RemoveChildUnit removes all entries of the same child.
void KTAVUnit::AddChildUnit(const KTAVUnitPtr& child)
{
    CNoxThreadMutexLocker locker(mChildMutex);
    mChildren.push_back(child);
}

bool KTAVUnit::RemoveChildUnit(const KTAVUnitPtr& child)
{
    std::list<KTAVUnitPtr> removed;
    CNoxThreadMutexLocker locker(mChildMutex);
    for (auto it = mChildren.begin(); it != mChildren.end();) {
        // Taken before the splice, which moves the node into the other list; stepping on from it
        // afterwards would continue in removed.
        auto next = std::next(it);
        if (*it == child)
            removed.splice(removed.end(), mChildren, it);
        it = next;
    }
    locker.Unlock();
    // The references go after the mutex, should one be the child's last.
    return !removed.empty();
}

bool KTAVUnit::HasChildWithID(const std::string& id) const
{
    CNoxThreadMutexLocker locker(mChildMutex);
    return std::any_of(mChildren.begin(), mChildren.end(),
                       [&id](const KTAVUnitPtr& child) { return child && child->GetObjectID() == id; });
}

// The copy holds strong references, so the caller can walk it without the mutex and the children
// stay alive meanwhile, even if they are removed from the unit.
std::list<KTAVUnitPtr> KTAVUnit::GetChildUnits() const
{
    CNoxThreadMutexLocker locker(mChildMutex);
    return mChildren;
}

std::string KTAVUnit::GetLookupName() const
{
    CNoxThreadMutexLocker locker(mLookupNameMutex);
    return mLookupName;
}

void KTAVUnit::SetLookupName(const std::string& name)
{
    CNoxThreadMutexLocker locker(mLookupNameMutex);
    mLookupName = name;
}

// Serves as a write-only command property: writing true runs it, writing false does nothing.
void KTAVUnit::DumpPinStatistics(bool run)
{
    if (!run)
        return;
    ForEachPin([](KTAVUnitPin* pin) {
        if (pin)
            pin->DumpStatistics();
    });
}

void KTAVUnit::ResetPinStatistics(bool run)
{
    if (!run)
        return;
    ForEachPin([](KTAVUnitPin* pin) {
        if (pin)
            pin->ResetStatistics();
    });
}
