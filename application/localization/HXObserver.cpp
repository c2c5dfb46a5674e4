/*
 * Registers itself with an observed object and forwards matching notifications to a stored task.
 * One mutex guards the fields, but calls into the observed object and the task are made after it
 * is released, so they can call back into the observer. The key path has to be in place before the
 * observee, because registration and removal both read the stored path.
 */
#include "application/localization/HXObserver.h"

namespace {

// The address of this array is the context, not its text: an equal string elsewhere does not
// match.
const char kBlockObservationContext[] = "BKBlockObservationContext";

} // namespace

const void* HXObserver::ObservationContext()
{
    return kBlockObservationContext;
}

std::shared_ptr<HXObserver> HXObserver::trampolineWithObservingObject(const id& object, const std::string& keyPath,
                                                                      const std::shared_ptr<NSThread>& thread,
                                                                      Task task)
{
    auto observer = std::make_shared<HXObserver>();
    // Task and key path precede the observee, since setObservee registers at once and a change may
    // then arrive.
    observer->setTask(std::move(task));
    observer->setKeyPath(keyPath);
    observer->setObservee(object);
    observer->setThread(thread);
    return observer;
}

HXObserver::~HXObserver()
{
    // Comes first because the removal still needs the key path, which is cleared last.
    setObservee(nullptr);
    setTask(nullptr);
    setKeyPath({});
}

id HXObserver::observee() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mObservee.lock();
}

void HXObserver::setObservee(const id& observee)
{
    std::shared_ptr<NSObject> previous;
    std::string keyPath;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Null when the old object has died, so there is nothing to unregister from.
        previous = mObservee.lock();
        mObservee = observee;
        if (previous == observee)
            return;
        keyPath = mKeyPath;
    }
    if (previous)
        previous->removeObserver(this, keyPath, ObservationContext());
    if (observee) {
        // During destruction no shared owner is left: nothing new registers.
        if (auto self = weak_from_this().lock())
            observee->addObserver(self, keyPath, 0, ObservationContext());
    }
}

std::string HXObserver::keyPath() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mKeyPath;
}

void HXObserver::setKeyPath(const std::string& keyPath)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mKeyPath = keyPath;
}

HXObserver::Task HXObserver::task() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTask;
}

void HXObserver::setTask(Task task)
{
    // Declared before the lock, so the old task is destroyed after the unlock and its captures can
    // call this observer while they go.
    Task previous;
    std::lock_guard<std::mutex> lock(mMutex);
    previous = std::move(mTask);
    mTask = std::move(task);
}

std::shared_ptr<NSThread> HXObserver::thread() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mThread.lock();
}

void HXObserver::setThread(const std::shared_ptr<NSThread>& thread)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mThread = thread;
}

void HXObserver::observeValueForKeyPath(const std::string&, NSObject* object, const nlohmann::json& change,
                                        const void* context)
{
    if (context != ObservationContext())
        return;
    // A copy, so the task can replace itself while it runs.
    Task current = task();
    if (current)
        current(object, change);
}

ObjCClass* HXObserver::objcClass() const
{
    static ObjCClass* const sClass = ObjCClass::Register("HXObserver", nullptr);
    return sClass;
}
