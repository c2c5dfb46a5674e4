/*
 * Ties a notification observer object to the life of the unit: Init creates and registers it, and
 * Deinit or the destructor removes it. Capture device notifications reach that object, which calls
 * back into this subject.
 */
#include "engine/devices/KTAVDeviceObserverSubjectAVCaptureDeviceManager.h"

#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/foundation/NSNotificationCenter.h"

KTAVDeviceObserverSubjectAVCaptureDeviceManager::KTAVDeviceObserverSubjectAVCaptureDeviceManager()
    : KTAVDeviceObserverSubject("Device Observer Subject (AVCapture)", KTAVDeviceObserverSubject::GetPropertyList()),
      mHolder(std::make_unique<Holder>())
{
}

KTAVDeviceObserverSubjectAVCaptureDeviceManager::~KTAVDeviceObserverSubjectAVCaptureDeviceManager()
{
    // Removal first: a post on another thread cannot reach this subject
    // while it is being destroyed.
    ReleaseNotificationObserver();
}

KTAVResult KTAVDeviceObserverSubjectAVCaptureDeviceManager::Init()
{
    const KTAVResult result = KTAVUnit::Init();
    if (!result.Succeeded())
        return result;
    // A second Init without Deinit would otherwise leave the earlier object registered, and each
    // change would be told twice.
    ReleaseNotificationObserver();
    auto observer = std::make_shared<NotificationObserver>();
    // Set before registration, since a notification may arrive as soon as the object is added.
    observer->deviceManager = this;
    mHolder->observer = observer;
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    center.addObserver(observer, &NotificationObserver::ConnectedSelector, AVCaptureDeviceWasConnectedNotification,
                       nullptr);
    center.addObserver(observer, &NotificationObserver::DisconnectedSelector,
                       AVCaptureDeviceWasDisconnectedNotification, nullptr);
    return result;
}

void KTAVDeviceObserverSubjectAVCaptureDeviceManager::Deinit()
{
    // Notifications stop before the unit is torn down.
    ReleaseNotificationObserver();
    KTAVUnit::Deinit();
}

void KTAVDeviceObserverSubjectAVCaptureDeviceManager::ReleaseNotificationObserver()
{
    // Lets the destructor follow Deinit, or Init run the first time, with nothing to remove.
    if (!mHolder->observer)
        return;
    // Removal needs the object's pointer, so the reference is dropped only afterwards.
    NSNotificationCenter::defaultCenter().removeObserver(mHolder->observer.get());
    mHolder->observer.reset();
}
