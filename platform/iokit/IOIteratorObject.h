#pragma once

#include "platform/iokit/IOKitLib.h"
#include "platform/iokit/IORegistryObject.h"

#include <deque>
#include <memory>

class IORegistryEntry;
class IONotificationPortObject;

// An iterator over registry entries. A first-match registration is an
// iterator too: new matches are appended, and its callback is armed each
// time the iterator is drained.
class IOIteratorObject : public IORegistryObject {
public:
    ~IOIteratorObject() override;

    std::deque<std::shared_ptr<IORegistryEntry>> mEntries;

    // Set for first-match registrations only.
    bool mIsNotification = false;
    // Retained.
    CFDictionaryRef mMatching = nullptr;
    std::weak_ptr<IONotificationPortObject> mPort;
    IOServiceMatchingCallback mCallback = nullptr;
    void* mRefCon = nullptr;
    io_iterator_t mHandle = IO_OBJECT_NULL;
    bool mArmed = false;
};
