/*
 * Passes capture device notifications from the notification centre on to the subject. The static
 * selectors receive a plain NSObject, cast it back and call the matching method, which notifies
 * the subject's internal observers.
 */
#include "engine/devices/KTAVDeviceObserverSubjectAVCaptureDeviceManagerNotificationObserver.h"

#include "engine/devices/KTAVDeviceObserverSubject.h"

void KTAVDeviceObserverSubjectAVCaptureDeviceManagerNotificationObserver::captureDeviceWasConnectedNotification(
    const NSNotification&)
{
    // The pointer is null until the subject sets it; a notification is then dropped.
    if (deviceManager != nullptr)
        deviceManager->NotifyObservers(true);
}

void KTAVDeviceObserverSubjectAVCaptureDeviceManagerNotificationObserver::captureDeviceWasDisconnectedNotification(
    const NSNotification&)
{
    if (deviceManager != nullptr)
        deviceManager->NotifyObservers(true);
}

void KTAVDeviceObserverSubjectAVCaptureDeviceManagerNotificationObserver::ConnectedSelector(
    NSObject* observer, const NSNotification& notification)
{
    // The cast is unchecked, so this selector may be registered only with an object of this class.
    static_cast<KTAVDeviceObserverSubjectAVCaptureDeviceManagerNotificationObserver*>(observer)
        ->captureDeviceWasConnectedNotification(notification);
}

void KTAVDeviceObserverSubjectAVCaptureDeviceManagerNotificationObserver::DisconnectedSelector(
    NSObject* observer, const NSNotification& notification)
{
    static_cast<KTAVDeviceObserverSubjectAVCaptureDeviceManagerNotificationObserver*>(observer)
        ->captureDeviceWasDisconnectedNotification(notification);
}
