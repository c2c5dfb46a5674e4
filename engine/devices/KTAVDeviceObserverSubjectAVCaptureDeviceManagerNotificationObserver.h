#pragma once

#include "platform/foundation/NSNotification.h"
#include "platform/objc/NSObject.h"

class KTAVDeviceObserverSubject;

// The object the AVFoundation subject registers with the notification
// centre. Connection and disconnection of any capture device alike tell the
// subject's internal observers; the notification's contents are not read.
class KTAVDeviceObserverSubjectAVCaptureDeviceManagerNotificationObserver : public NSObject {
public:
    // Not owned; the subject removes this object before it goes.
    KTAVDeviceObserverSubject* deviceManager = nullptr;

    void captureDeviceWasConnectedNotification(const NSNotification& notification);
    void captureDeviceWasDisconnectedNotification(const NSNotification& notification);

    // The two methods as selectors for the notification centre.
    static void ConnectedSelector(NSObject* observer, const NSNotification& notification);
    static void DisconnectedSelector(NSObject* observer, const NSNotification& notification);
};
