#pragma once

#include "platform/foundation/NSThread.h"
#include "platform/objc/NSObject.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The trampoline of a block observation: it registers itself with the
// observed object for its key path and calls its task on each change, on the
// thread that made the change. It holds the observed object and the thread
// that added it only weakly, and unregisters when it goes.
class HXObserver : public NSObject {
public:
    using Task = std::function<void(NSObject* object, const nlohmann::json& change)>;

    // Sets task, key path, observee and thread, in that order.
    static std::shared_ptr<HXObserver> trampolineWithObservingObject(const id& object, const std::string& keyPath,
                                                                     const std::shared_ptr<NSThread>& thread,
                                                                     Task task);
    ~HXObserver() override;

    id observee() const;
    // Moves the registration from the current observee (when still alive)
    // to the new one, for the key path, with no options.
    void setObservee(const id& observee);
    std::string keyPath() const;
    void setKeyPath(const std::string& keyPath);
    Task task() const;
    void setTask(Task task);
    std::shared_ptr<NSThread> thread() const;
    void setThread(const std::shared_ptr<NSThread>& thread);

    // The library's context: only notifications carrying it reach the task.
    static const void* ObservationContext();

    void observeValueForKeyPath(const std::string& keyPath, NSObject* object, const nlohmann::json& change,
                                const void* context) override;
    ObjCClass* objcClass() const override;

private:
    mutable std::mutex mMutex;
    std::weak_ptr<NSObject> mObservee;
    std::string mKeyPath;
    Task mTask;
    std::weak_ptr<NSThread> mThread;
};
