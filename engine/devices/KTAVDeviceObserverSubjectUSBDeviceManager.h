#pragma once

#include "engine/devices/KTAVDeviceObserverSubject.h"
#include "platform/iokit/IOKitLib.h"

#include <memory>
#include <utility>
#include <vector>

// The USB subject: from Init to Deinit it listens on an IOKit notification
// port on the calling thread's run loop (the main thread's). 100 ms after
// Init, and 100 ms after each first-match callback, a scan on the main queue
// drains the matching iterator; a pass that finds a known capture device
// watches it for termination and notifies the internal observers once. A
// terminated device notifies once more. The watches are kept (one per
// arrival seen) for as long as the subject lives.
class KTAVDeviceObserverSubjectUSBDeviceManager : public KTAVDeviceObserverSubject {
public:
    // The listening state, touched only on the main thread. Scans hold it
    // weakly, so a scan due after the subject went does nothing.
    struct PrivateState {
        IONotificationPortRef port = nullptr;
        io_iterator_t matchingIterator = IO_OBJECT_NULL;
        // (device service, interest notification), in the order seen.
        std::vector<std::pair<io_service_t, io_object_t>> interestRegistrations;
        KTAVDeviceObserverSubjectUSBDeviceManager* subject = nullptr;
    };

    KTAVDeviceObserverSubjectUSBDeviceManager();
    // Stops listening and releases the watches.
    ~KTAVDeviceObserverSubjectUSBDeviceManager() override;

    // The unit's Init, then listening; IOKit failures leave the subject silent.
    KTAVResult Init() override;
    // Stops listening (the port and the iterator go; the watches stay),
    // then the unit's Deinit.
    void Deinit() override;

    // Whether a vendor and product form one of the capture devices watched.
    static bool IsKnownCaptureDevice(uint16_t vendorID, uint16_t productID);

    static void OnServiceMatched(void* reference, io_iterator_t iterator);
    static void ScheduleDeviceScan(const std::shared_ptr<PrivateState>& state, io_iterator_t iterator,
                                   KTAVDeviceObserverSubjectUSBDeviceManager* subject);
    static void OnDevicesMatched(const std::shared_ptr<PrivateState>& state,
                                 KTAVDeviceObserverSubjectUSBDeviceManager* subject, io_iterator_t iterator);
    static void OnDeviceInterest(void* reference, io_service_t service, natural_t messageType, void* messageArgument);

    // The watched devices (tests).
    size_t GetInterestRegistrationCount() const { return mState->interestRegistrations.size(); }

private:
    void StopListening();

    std::shared_ptr<PrivateState> mState;
};
