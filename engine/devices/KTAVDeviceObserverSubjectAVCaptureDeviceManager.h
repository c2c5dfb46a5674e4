#pragma once

#include "engine/devices/KTAVDeviceObserverSubject.h"
#include "engine/devices/KTAVDeviceObserverSubjectAVCaptureDeviceManagerNotificationObserver.h"

#include <memory>

// The AVFoundation subject: from Init to Deinit a notification observer
// object is registered with the default notification centre for capture
// devices being connected and disconnected; each notification tells the
// internal observers once, on the posting thread.
class KTAVDeviceObserverSubjectAVCaptureDeviceManager : public KTAVDeviceObserverSubject {
public:
    using NotificationObserver = KTAVDeviceObserverSubjectAVCaptureDeviceManagerNotificationObserver;

    KTAVDeviceObserverSubjectAVCaptureDeviceManager();
    // Removes and releases the observer object still held.
    ~KTAVDeviceObserverSubjectAVCaptureDeviceManager() override;

    // The unit's Init, then a new observer object registered for both
    // notifications; a failing unit Init registers nothing.
    KTAVResult Init() override;
    // Removes and releases the observer object, then the unit's Deinit.
    void Deinit() override;

    // The observer object held; null before Init and after Deinit (tests).
    const NSObject* GetNotificationObserver() const { return mHolder->observer.get(); }

private:
    struct Holder {
        std::shared_ptr<NotificationObserver> observer;
    };

    // Unregisters and releases the held observer object, if any.
    void ReleaseNotificationObserver();

    std::unique_ptr<Holder> mHolder;
};
