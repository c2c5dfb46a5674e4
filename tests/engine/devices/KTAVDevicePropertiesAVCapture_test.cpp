/*
 * Feeds a simulated AVFoundation device list to the provider and checks the device records and
 * source descriptors made from it. EnumerateDevices turns each listed device into a record, with
 * capabilities chosen by media type, and GetSourceDescriptors keeps the video and muxed ones as
 * sources whose ID is computed from the record. The simulated list is shared by the whole process,
 * so the fixture resets it on both sides of a test.
 */
#include "engine/devices/KTAVDeviceCapabilitiesAudioCapture.h"
#include "engine/devices/KTAVDeviceCapabilitiesVideoCapture.h"
#include "engine/devices/KTAVDevicePropertiesAVCapture.h"
#include "platform/avfoundation/testing/AVFoundationTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Builds a profile with a single media type; the values are positional and have to follow the
// field order of AVCaptureDeviceProfile.
AVCaptureDeviceProfile Device(const std::string& id, const std::string& name, const AVMediaType& type)
{
    return {id, name, {type}, {}, 30.0, 1280, 720};
}

class KTAVDevicePropertiesAVCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { AVFoundationTestingReset(); }
    void TearDown() override { AVFoundationTestingReset(); }
};

TEST_F(KTAVDevicePropertiesAVCaptureTest, NoDeviceGivesTwoEmptyLists)
{
    EXPECT_TRUE(KTAVDevicePropertiesAVCapture::EnumerateDevices().empty());
    EXPECT_TRUE(KTAVDevicePropertiesAVCapture::GetSourceDescriptors().empty());
}

TEST_F(KTAVDevicePropertiesAVCaptureTest, RecordsCountEveryDeviceAndOnlyVideoDevicesBecomeSources)
{
    AVFoundationTestingAddDevice(Device("cam-A", "Camera A", AVMediaTypeVideo));
    AVFoundationTestingAddDevice(Device("mic-B", "Microphone B", AVMediaTypeAudio));
    AVFoundationTestingAddDevice(Device("cam-C", "Camera C", AVMediaTypeVideo));
    // A device without any media type still gets a record, but its capabilities pointer stays
    // null, so users of a record have to check it.
    AVFoundationTestingAddDevice({"other-D", "Other D", {}, {}, 0.0, 0, 0});

    const auto records = KTAVDevicePropertiesAVCapture::EnumerateDevices();
    ASSERT_EQ(records.size(), 4u);
    // The index is the position among all devices, not among those that become sources, and the
    // unique ID serves as both path and hardware ID.
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(records[i].mName);
        EXPECT_EQ(records[i].mIndex, static_cast<int32_t>(i));
        EXPECT_EQ(records[i].mHardwareID, records[i].mDevicePath);
        EXPECT_EQ(records[i].mDeviceType, KTAVDeviceTypeNone);
    }
    EXPECT_EQ(records[2].mName, "Camera C");
    EXPECT_EQ(records[2].mDevicePath, "cam-C");
    // The dynamic type of the capabilities is what tells a camera from a microphone, since
    // mDeviceType stays None for all four.
    EXPECT_NE(std::dynamic_pointer_cast<KTAVDeviceCapabilitiesVideoCapture>(records[0].mCapabilities), nullptr);
    const auto audio = std::dynamic_pointer_cast<KTAVDeviceCapabilitiesAudioCapture>(records[1].mCapabilities);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->mTransportKind, 0);
    EXPECT_EQ(audio->mDeviceKind, 0);
    EXPECT_EQ(records[3].mCapabilities, nullptr);
    // Each record has capabilities of its own.
    EXPECT_NE(records[0].mCapabilities, records[2].mCapabilities);

    const auto sources = KTAVDevicePropertiesAVCapture::GetSourceDescriptors();
    // Two of the four records survive: the microphone and the device without a media type are
    // dropped.
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].mDevicePath, "cam-A");
    EXPECT_EQ(sources[1].mDevicePath, "cam-C");
    EXPECT_EQ(sources[1].mName, "Camera C");
    // Source 1 comes from record 2, because the microphone between the cameras is skipped;
    // positions in the two lists do not correspond.
    EXPECT_EQ(sources[1].mID, KTAVDeviceDescriptor::ComputeID(records[2]));
    EXPECT_TRUE(sources[1].mExtra.empty());
}

TEST_F(KTAVDevicePropertiesAVCaptureTest, AMuxedCameraIsOneVideoSourceWhoseIDFollowsNameAndUniqueID)
{
    const AVCaptureDeviceProfile muxed = Device("mux-1", "Camera with Microphone", AVMediaTypeMuxed);
    AVFoundationTestingConnectDevice(muxed);
    auto sources = KTAVDevicePropertiesAVCapture::GetSourceDescriptors();
    ASSERT_EQ(sources.size(), 1u);
    // A muxed device, carrying sound and picture together, yields one source with the same type 10
    // and usage 1 expected of a camera, not one source per medium.
    EXPECT_EQ(sources[0].mSourceType, 10);
    EXPECT_EQ(sources[0].mUsageType, 1);
    // Name and path are all that is filled in, which is enough to reproduce the ID.
    KTAVDeviceDescriptor record;
    record.mName = "Camera with Microphone";
    record.mDevicePath = "mux-1";
    const std::string id = KTAVDeviceDescriptor::ComputeID(record);
    EXPECT_EQ(sources[0].mID, id);
    // The object ID is the device-record rule, not the source descriptor's own.
    EXPECT_NE(sources[0].mID, KTAVSourceDescriptor(10, 1, record.mName, record.mDevicePath, "").mID);

    AVFoundationTestingDisconnectDevice("mux-1");
    EXPECT_TRUE(KTAVDevicePropertiesAVCapture::GetSourceDescriptors().empty());
    // The same name and unique ID come back after reconnecting, so a stored source ID finds the
    // camera again.
    AVFoundationTestingConnectDevice(muxed);
    sources = KTAVDevicePropertiesAVCapture::GetSourceDescriptors();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].mID, id);

    AVCaptureDeviceProfile renamed = muxed;
    renamed.localizedName = "Studio Camera";
    // Adding a profile with a unique ID already in the list replaces the old one, hence still one
    // source. The new name changes the ID although the path stays.
    AVFoundationTestingAddDevice(renamed);
    sources = KTAVDevicePropertiesAVCapture::GetSourceDescriptors();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_NE(sources[0].mID, id);
    EXPECT_EQ(sources[0].mDevicePath, "mux-1");
}

TEST_F(KTAVDevicePropertiesAVCaptureTest, TheUnitStoresItsStates)
{
    auto unit = std::make_shared<KTAVDevicePropertiesAVCapture>("camera", nullptr, nullptr);
    EXPECT_EQ(unit->Init().GetCode(), KTAVResult::Ok);
    // Init alone takes the unit to Paused, not to Running.
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStatePaused);
    unit->Deinit();
    EXPECT_EQ(unit->GetUnitState(), KTAVUnitStateUninitialized);
    unit->Init();
    // Destroyed while initialised: deinitialised first.
    unit.reset();
}

} // namespace
