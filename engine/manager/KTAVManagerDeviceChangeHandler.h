#pragma once

#include "engine/core/KTAVResult.h"
#include "engine/core/KVObserverDelegate.h"
#include "engine/manager/KTAVDeviceObserverSubjectInterface.h"
#include "engine/manager/KTAVSourceDescriptor.h"
#include "portable-core/threads/CNoxThreadMutex.h"

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KTAVManager;

// The engine manager's part that hears of capture devices arriving and
// leaving. It holds the platform's device observer subjects and listens on
// each one's "Device Observer Change (internal)"; on every such change it
// refreshes the manager's source list, de-initialises the registered sources
// whose device is gone and only then tells the outside observers through the
// subjects' "Device Observer Change". Changes are handled one at a time, on
// the thread that reports them.
class KTAVManagerDeviceChangeHandler {
public:
    explicit KTAVManagerDeviceChangeHandler(KTAVManager& manager);
    ~KTAVManagerDeviceChangeHandler();

    KTAVManagerDeviceChangeHandler(const KTAVManagerDeviceChangeHandler&) = delete;
    KTAVManagerDeviceChangeHandler& operator=(const KTAVManagerDeviceChangeHandler&) = delete;

    // Takes the platform's subjects (already initialised) and listens on
    // them. Always Ok.
    KTAVResult Init();
    // Stops listening and lets the subjects go.
    void Deinit();
    bool IsInitialized() const { return mInitialized.load(std::memory_order_acquire); }

    // Registers (removes) the observer on the chosen change property of
    // every subject; subjects that lack it are passed over.
    void AddObserver(KVObserver* observer, bool internal);
    void RemoveObserver(KVObserver* observer, bool internal);

    // The sources that subjects keep lists of (none on this platform).
    // Reported when not initialised or without subjects.
    std::vector<KTAVSourceDescriptor> GetAvailableSources();

    // Compares the sources this handler last saw (before its first change,
    // the manager's cached list) with a forced rebuild, by device key
    // (normalised path and source type; the file player left out): another
    // caller's rebuild in between does not hide a change from it.
    // OkNoDataChanged when nothing came or went. Otherwise every registered
    // source whose device is absent now is de-initialised, unless its
    // "Device Is Updating" reads true, then every subject tells its outside
    // observers, and the answer is Ok.
    KTAVResult HandleDeviceChange();

private:
    std::list<std::shared_ptr<KTAVDeviceObserverSubjectInterface>> CopySubjects() const;

    KTAVManager& mManager;
    std::atomic<bool> mInitialized{false};
    // Guards the subject list, which changes only in Init and Deinit.
    mutable CNoxThreadMutex mSubjectsMutex{true};
    std::list<std::shared_ptr<KTAVDeviceObserverSubjectInterface>> mSubjects;
    // One device change at a time, whichever thread reports it.
    CNoxThreadMutex mHandleMutex{true};
    // The sources by device key after the last change handled, under
    // mHandleMutex; none before the first since Init.
    std::optional<std::map<std::string, KTAVSourceDescriptor>> mLastSeen;
    KVObserverDelegate mObserverDelegate;
};
