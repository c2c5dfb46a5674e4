#include "engine/devices/KTAVDeviceObserverSubjectUSBDeviceManager.h"

#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/devices/IOKitUSBHelpers.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/iokit/IOUSBLib.h"

KTAVDeviceObserverSubjectUSBDeviceManager::KTAVDeviceObserverSubjectUSBDeviceManager()
    : KTAVDeviceObserverSubject("Device Observer Subject (USB)", KTAVDeviceObserverSubject::GetPropertyList()),
      mState(std::make_shared<PrivateState>())
{
    mState->subject = this;
}

KTAVDeviceObserverSubjectUSBDeviceManager::~KTAVDeviceObserverSubjectUSBDeviceManager()
{
    StopListening();
    // The watches go with the subject.
    for (const auto& [service, notification] : mState->interestRegistrations)
        IOObjectRelease(notification);
    mState->interestRegistrations.clear();
}

bool KTAVDeviceObserverSubjectUSBDeviceManager::IsKnownCaptureDevice(uint16_t vendorID, uint16_t productID)
{
    if (vendorID == kKTAVMakerUSBVendorID)
        return productID == 0x004F || productID == 0x005E || productID == 0x0074 || productID == 0x0076;
    return vendorID == kKTAVPartnerUSBVendorID && productID == 0xF535;
}

KTAVResult KTAVDeviceObserverSubjectUSBDeviceManager::Init()
{
    KTAVResult result = KTAVUnit::Init();
    if (!result.Succeeded())
        return result;
    CFMutableDictionaryRef matching = IOServiceMatching(kIOUSBDeviceClassName);
    mState->port = IONotificationPortCreate(kIOMasterPortDefault);
    if (mState->port != nullptr)
        CFRunLoopAddSource(CFRunLoopGetCurrent(), IONotificationPortGetRunLoopSource(mState->port),
                           kCFRunLoopDefaultMode);
    if (matching != nullptr) {
        // The registration consumes one reference.
        CFRetain(matching);
        io_iterator_t iterator = IO_OBJECT_NULL;
        if (IOServiceAddMatchingNotification(mState->port, kIOFirstMatchNotification, matching,
                                             &KTAVDeviceObserverSubjectUSBDeviceManager::OnServiceMatched, this,
                                             &iterator) == kIOReturnSuccess)
            mState->matchingIterator = iterator;
        // The devices present already wait in the iterator; draining it arms it.
        ScheduleDeviceScan(mState, mState->matchingIterator, this);
        CFRelease(matching);
    }
    return result;
}

void KTAVDeviceObserverSubjectUSBDeviceManager::StopListening()
{
    if (mState->port != nullptr) {
        IONotificationPortDestroy(mState->port);
        mState->port = nullptr;
    }
    if (mState->matchingIterator != IO_OBJECT_NULL) {
        IOObjectRelease(mState->matchingIterator);
        mState->matchingIterator = IO_OBJECT_NULL;
    }
}

void KTAVDeviceObserverSubjectUSBDeviceManager::Deinit()
{
    StopListening();
    KTAVUnit::Deinit();
}

void KTAVDeviceObserverSubjectUSBDeviceManager::OnServiceMatched(void* reference, io_iterator_t iterator)
{
    if (reference == nullptr)
        return;
    auto* subject = static_cast<KTAVDeviceObserverSubjectUSBDeviceManager*>(reference);
    ScheduleDeviceScan(subject->mState, iterator, subject);
}

void KTAVDeviceObserverSubjectUSBDeviceManager::ScheduleDeviceScan(const std::shared_ptr<PrivateState>& state,
                                                                   io_iterator_t iterator,
                                                                   KTAVDeviceObserverSubjectUSBDeviceManager* subject)
{
    std::weak_ptr<PrivateState> weak = state;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 100 * NSEC_PER_MSEC), dispatch_get_main_queue(),
                   [weak, subject, iterator] {
                       if (std::shared_ptr<PrivateState> live = weak.lock())
                           OnDevicesMatched(live, subject, iterator);
                   });
}

void KTAVDeviceObserverSubjectUSBDeviceManager::OnDevicesMatched(const std::shared_ptr<PrivateState>& state,
                                                                 KTAVDeviceObserverSubjectUSBDeviceManager* subject,
                                                                 io_iterator_t iterator)
{
    // A scan left over from before a Deinit finds its iterator gone.
    if (iterator == IO_OBJECT_NULL || iterator != state->matchingIterator || state->subject != subject)
        return;
    bool found = false;
    while (io_service_t service = IOIteratorNext(iterator)) {
        if (IOUSBDeviceInterface* device = IOKit::OpenUSBDevice(service, false)) {
            UInt32 location = 0;
            UInt16 vendor = 0;
            UInt16 product = 0;
            if (device->GetLocationID(&location) == kIOReturnSuccess &&
                device->GetDeviceVendor(&vendor) == kIOReturnSuccess &&
                device->GetDeviceProduct(&product) == kIOReturnSuccess && IsKnownCaptureDevice(vendor, product)) {
                io_object_t notification = IO_OBJECT_NULL;
                if (IOServiceAddInterestNotification(state->port, service, kIOGeneralInterest,
                                                     &KTAVDeviceObserverSubjectUSBDeviceManager::OnDeviceInterest,
                                                     subject, &notification) == kIOReturnSuccess)
                    state->interestRegistrations.emplace_back(service, notification);
                found = true;
            }
            device->Release();
        }
        IOObjectRelease(service);
    }
    if (found)
        subject->NotifyObservers(true);
}

void KTAVDeviceObserverSubjectUSBDeviceManager::OnDeviceInterest(void* reference, io_service_t /*service*/,
                                                                 natural_t messageType, void*)
{
    if (reference == nullptr || messageType != kIOMessageServiceIsTerminated)
        return;
    static_cast<KTAVDeviceObserverSubjectUSBDeviceManager*>(reference)->NotifyObservers(true);
}
