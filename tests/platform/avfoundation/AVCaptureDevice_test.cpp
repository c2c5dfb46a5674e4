/*
 * Tests the simulated capture devices: the device list, media types and formats, linked devices,
 * the default audio device, and the notifications for connecting and disconnecting. Profiles built
 * by the small helpers go into a process-wide list through the testing functions, and the tests
 * read them back through AVCaptureDevice. Each test starts and ends with a reset, since a device
 * left behind would change list order and defaults for the next one. The last test checks that a
 * device may read the list while it is being destroyed by a change to that list.
 */
#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/avfoundation/testing/AVFoundationTesting.h"
#include "platform/foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

// A video-only profile with no linked devices, up to 60 frames per second at 1920 by 1080.
AVCaptureDeviceProfile Camera(const std::string& id, const std::string& name)
{
    return {id, name, {AVMediaTypeVideo}, {}, 60.0, 1920, 1080};
}

// An audio-only profile. Frame rate and size are zero because there is no picture.
AVCaptureDeviceProfile Microphone(const std::string& id, const std::string& name)
{
    return {id, name, {AVMediaTypeAudio}, {}, 0.0, 0, 0};
}

// Reduces devices to their IDs in the order given, so one comparison checks both content and
// order.
std::vector<std::string> IDs(const std::vector<AVCaptureDevicePtr>& devices)
{
    std::vector<std::string> ids;
    for (const auto& device : devices)
        ids.push_back(device->uniqueID());
    return ids;
}

class AVCaptureDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { AVFoundationTestingReset(); }
    void TearDown() override { AVFoundationTestingReset(); }
};

TEST_F(AVCaptureDeviceTest, TheListIsEmptyUntilATestAddsDevices)
{
    EXPECT_TRUE(AVCaptureDevice::devices().empty());
    EXPECT_EQ(AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeAudio), nullptr);
}

TEST_F(AVCaptureDeviceTest, TheListKeepsItsOrderAndASnapshotStaysAsItWas)
{
    AVFoundationTestingAddDevice(Camera("cam-1", "Camera"));
    AVFoundationTestingAddDevice(Microphone("mic-1", "Microphone"));
    AVFoundationTestingAddDevice(Camera("cam-2", "Camera 2"));
    // Holds shared pointers, so these devices outlive their removal or replacement in the list.
    // That is why snapshot[0] still answers "Camera" after the list has a "Renamed" device under
    // the same ID.
    const std::vector<AVCaptureDevicePtr> snapshot = AVCaptureDevice::devices();
    EXPECT_EQ(IDs(snapshot), (std::vector<std::string>{"cam-1", "mic-1", "cam-2"}));

    AVFoundationTestingRemoveDevice("mic-1");
    // A device added again with a known ID takes the old one's place.
    AVFoundationTestingAddDevice(Camera("cam-1", "Renamed"));
    EXPECT_EQ(IDs(snapshot).size(), 3u);
    const std::vector<AVCaptureDevicePtr> now = AVCaptureDevice::devices();
    EXPECT_EQ(IDs(now), (std::vector<std::string>{"cam-1", "cam-2"}));
    EXPECT_EQ(now[0]->localizedName(), "Renamed");
    EXPECT_EQ(snapshot[0]->localizedName(), "Camera");
    EXPECT_EQ(AVFoundationTestingRemoveDevice("missing"), nullptr);
}

TEST_F(AVCaptureDeviceTest, MediaTypesAndActiveFormat)
{
    struct Case {
        AVCaptureDeviceProfile profile;
        bool video;
        bool audio;
    };
    // The muxed device counts as both video and audio though its profile names neither, and a
    // device without media types counts as neither.
    const std::vector<Case> cases = {
        {Camera("cam", "Camera"), true, false},
        {Microphone("mic", "Microphone"), false, true},
        {{"mux", "Muxed", {AVMediaTypeMuxed}, {}, 30.0, 1280, 720}, true, true},
        {{"none", "Other", {}, {}, 0.0, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        // Built directly from the profile and not added to the list: media types and format do not
        // depend on being listed.
        const AVCaptureDevice device(c.profile);
        SCOPED_TRACE(c.profile.uniqueID);
        EXPECT_EQ(device.hasMediaType(AVMediaTypeVideo), c.video);
        EXPECT_EQ(device.hasMediaType(AVMediaTypeAudio), c.audio);
        ASSERT_NE(device.activeFormat(), nullptr);
        const auto& ranges = device.activeFormat()->videoSupportedFrameRateRanges();
        const CMVideoDimensions dimensions =
            CMVideoFormatDescriptionGetDimensions(device.activeFormat()->formatDescription());
        // A device with video has exactly one frame rate range and the profile's size. Others
        // still have a format object, but with no ranges and a size of 0 by 0.
        if (c.video) {
            ASSERT_EQ(ranges.size(), 1u);
            EXPECT_EQ(ranges[0].maxFrameRate(), c.profile.maxFrameRate);
            EXPECT_EQ(dimensions.width, c.profile.width);
            EXPECT_EQ(dimensions.height, c.profile.height);
        } else {
            EXPECT_TRUE(ranges.empty());
            EXPECT_EQ(dimensions.width, 0);
            EXPECT_EQ(dimensions.height, 0);
        }
    }
}

TEST_F(AVCaptureDeviceTest, LinkedDevicesAreThoseStillListedInOrder)
{
    AVCaptureDeviceProfile camera = Camera("cam", "Camera");
    // The result follows this order, not the order in which devices are added: mic-2 comes first
    // although mic-1 is added before it. The ID "gone" matches no device and is left out.
    camera.linkedDeviceIDs = {"mic-2", "gone", "mic-1"};
    // Created before its microphones exist, so the links must be looked up at each call, not when
    // the device is made.
    const AVCaptureDevicePtr device = AVFoundationTestingAddDevice(camera);
    AVFoundationTestingAddDevice(Microphone("mic-1", "One"));
    AVFoundationTestingAddDevice(Microphone("mic-2", "Two"));
    EXPECT_EQ(IDs(device->linkedDevices()), (std::vector<std::string>{"mic-2", "mic-1"}));
    AVFoundationTestingRemoveDevice("mic-2");
    EXPECT_EQ(IDs(device->linkedDevices()), (std::vector<std::string>{"mic-1"}));
}

TEST_F(AVCaptureDeviceTest, DefaultAudioDeviceIsTheChosenOneWhilePresentElseTheFirstWithAudio)
{
    AVFoundationTestingAddDevice(Camera("cam", "Camera"));
    AVFoundationTestingAddDevice(Microphone("mic-1", "One"));
    AVFoundationTestingAddDevice(Microphone("mic-2", "Two"));
    EXPECT_EQ(AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeAudio)->uniqueID(), "mic-1");
    AVFoundationTestingSetDefaultAudioDevice("mic-2");
    EXPECT_EQ(AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeAudio)->uniqueID(), "mic-2");
    // A camera chosen as default audio device does not count.
    AVFoundationTestingSetDefaultAudioDevice("cam");
    EXPECT_EQ(AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeAudio)->uniqueID(), "mic-1");
    // Chooses a valid microphone again, then removes it, so the fallback to mic-1 is due to its
    // absence and not to the earlier camera choice.
    AVFoundationTestingSetDefaultAudioDevice("mic-2");
    AVFoundationTestingRemoveDevice("mic-2");
    EXPECT_EQ(AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeAudio)->uniqueID(), "mic-1");
    EXPECT_EQ(AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeVideo)->uniqueID(), "cam");
}

// Writes each notification down as its name and device ID, so the order of events can be compared
// as a list of strings.
class NotificationRecorder : public NSObject {
public:
    std::vector<std::string> heard;
    static void Hear(NSObject* observer, const NSNotification& notification)
    {
        // The cast gives null when the notification carries no capture device; "-" is then
        // recorded in place of an ID. The observer cast below relies on this function being
        // registered with a NotificationRecorder only.
        auto* device = dynamic_cast<AVCaptureDevice*>(notification.object().get());
        static_cast<NotificationRecorder*>(observer)->heard.push_back(
            notification.name() + " " + (device != nullptr ? device->uniqueID() : "-"));
    }
};

TEST_F(AVCaptureDeviceTest, ConnectAndDisconnectChangeTheListAndPostWithTheDevice)
{
    auto recorder = std::make_shared<NotificationRecorder>();
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    center.addObserver(recorder, &NotificationRecorder::Hear, "", nullptr);

    AVFoundationTestingConnectDevice(Camera("cam", "Camera"));
    EXPECT_EQ(IDs(AVCaptureDevice::devices()), (std::vector<std::string>{"cam"}));
    AVFoundationTestingDisconnectDevice("cam");
    EXPECT_TRUE(AVCaptureDevice::devices().empty());
    // Nothing to disconnect: no notification.
    AVFoundationTestingDisconnectDevice("cam");
    // The default center outlives this test, so the observer is taken out again before the
    // recorder goes away.
    center.removeObserver(recorder.get());

    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"AVCaptureDeviceWasConnectedNotification cam",
                                                         "AVCaptureDeviceWasDisconnectedNotification cam"}));
}

// Lists the devices when the device that holds it goes.
struct ListsDevicesWhenDestroyed {
    // Shared with the test, so the result can still be read after the device and this object are
    // gone.
    std::shared_ptr<std::vector<std::string>> heard;
    ~ListsDevicesWhenDestroyed() { *heard = IDs(AVCaptureDevice::devices()); }
};

TEST_F(AVCaptureDeviceTest, ADeviceThatGoesWithTheListChangeMayReadTheList)
{
    auto heard = std::make_shared<std::vector<std::string>>();
    // Adds a device that carries the list-reading object, then runs the given change on another
    // thread, so that a hang can be noticed from here.
    auto dropAt = [heard](auto change) {
        // The returned pointer is a temporary that ends with this statement. Keeping it in a
        // variable would hold the device alive past the change, and its destructor would not run
        // where the test needs it.
        AVFoundationTestingAddDevice(Camera("cam", "Old Camera"))
            ->setAssociatedObject(heard.get(), std::make_shared<ListsDevicesWhenDestroyed>(heard));
        // The list holds the only reference: the device goes within the change.
        std::future<void> done = std::async(std::launch::async, change);
        if (done.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
            std::fprintf(stderr, "a device's teardown waits on the device list for good\n");
            std::fflush(stderr);
            // Leaves the process without unwinding: the destructor of a future from std::async
            // waits for its task, so returning would hang as well. _Exit need not flush streams,
            // hence the explicit flush before it.
            std::_Exit(EXIT_FAILURE);
        }
    };
    // Replaced by a device of the same unique ID.
    dropAt([] { AVFoundationTestingAddDevice(Camera("cam", "New Camera")); });
    // The old device reads the list once its replacement is in place, so it sees a single "cam".
    EXPECT_EQ(*heard, (std::vector<std::string>{"cam"}));
    // Cleared with the list.
    dropAt([] { AVFoundationTestingReset(); });
    // The vector still held "cam" from the first change. Being empty now shows that the destructor
    // ran again and found the list already cleared.
    EXPECT_TRUE(heard->empty());
}

} // namespace
