/*
 * Checks the three small pieces that describe a device: the record and its computed ID, the JSON
 * form of a description, and the KTAVDevice unit that publishes that JSON as a read-only property.
 * SetDescription is the way to change what the property reads; writes through the property are
 * ignored. Reading JSON is forgiving: it reports Ok on damaged text, so a caller cannot use the
 * result code to tell good text from bad.
 */
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/devices/KTAVDevice.h"
#include "engine/devices/KTAVDeviceDescriptor.h"
#include "engine/manager/KTAVSourceDescriptor.h"
#include "tests/support/KTAVTestUnits.h"

#include <gtest/gtest.h>

namespace {

// Adds nothing to its base; it merely gives the record a non-null capabilities object.
class KTAVTestVideoCapabilities : public KTAVDeviceCapabilities {};

TEST(KTAVDeviceDescriptor, RecordIDMixesTheHashesOfNameAndPath)
{
    KTAVDeviceDescriptor record;
    record.mName = "Camera";
    record.mDevicePath = "cam-1";
    // A fixed literal, since IDs have to stay the same from run to run: a change in the hashing or
    // mixing shows up here. The value lies above 2^63, so it must be printed as unsigned.
    EXPECT_EQ(KTAVDeviceDescriptor::ComputeID(record), "18389492803093689789");

    // Hardware ID, index, type and capabilities take no part.
    KTAVDeviceDescriptor other = record;
    // Each field left out of the ID is changed in turn, while name and path stay as they were.
    other.mHardwareID = "4294971234";
    other.mIndex = 3;
    other.mDeviceType = KTAVDeviceTypeInput;
    other.mCapabilities = std::make_shared<KTAVTestVideoCapabilities>();
    EXPECT_EQ(KTAVDeviceDescriptor::ComputeID(other), "18389492803093689789");

    // Not the rule of a source descriptor with the same texts.
    EXPECT_NE(KTAVDeviceDescriptor::ComputeID(record), KTAVSourceDescriptor(10, 1, "Camera", "cam-1", "").mID);
    // Empty texts still give an ID.
    EXPECT_FALSE(KTAVDeviceDescriptor::ComputeID(KTAVDeviceDescriptor()).empty());
}

TEST(KTAVDeviceDescription, JSONCarriesNamePathAndPresence)
{
    const KTAVDeviceDescription empty;
    EXPECT_FALSE(empty.mPresent);
    EXPECT_EQ(empty.ToJSON(), R"({"Device Name":"","Device Path":"","Device Present":false})");

    KTAVDeviceDescription description;
    // The quotes have to be escaped on writing and restored on reading, or the name would end
    // early.
    description.mName = "Cam \"1\"";
    description.mDevicePath = "usb://1/2/3";
    // ToJSON leaves the hardware ID out, so it is lost on a round trip and reads back empty.
    description.mHardwareID = "not written";
    description.mPresent = true;
    KTAVDeviceDescription read;
    ASSERT_EQ(read.FromJSON(description.ToJSON()).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(read.mName, description.mName);
    EXPECT_EQ(read.mDevicePath, description.mDevicePath);
    EXPECT_EQ(read.mHardwareID, "");
    EXPECT_TRUE(read.mPresent);
}

TEST(KTAVDeviceDescription, FromJSONMarksPresentAndTakesOnlyStrings)
{
    struct Case {
        const char* text;
        const char* name;
        const char* path;
    };
    // The second text says the device is not present, yet the result is present: FromJSON sets the
    // flag itself and does not take it from the text.
    const Case cases[] = {
        {R"({"Device Name":"Cam","Device Path":"p"})", "Cam", "p"},
        {R"({"Device Name":"Cam","Device Present":false})", "Cam", ""},
        {R"({"Device Name":7,"Device Path":["p"]})", "", ""},
        {"{}", "", ""},
    };
    for (const Case& c : cases) {
        KTAVDeviceDescription description;
        // Old content must not survive: a path that is absent or not a string becomes empty, as in
        // the second and third cases.
        description.mDevicePath = "old";
        EXPECT_EQ(description.FromJSON(c.text).GetCode(), KTAVResult::Ok) << c.text;
        EXPECT_EQ(description.mName, c.name) << c.text;
        EXPECT_EQ(description.mDevicePath, c.path) << c.text;
        EXPECT_TRUE(description.mPresent) << c.text;
    }
}

TEST(KTAVDeviceDescription, DamagedTextIsReadAsFarAsItGoes)
{
    // The reader never fails: what it read before the damage counts, and
    // the description is present.
    struct Case {
        const char* text;
        const char* name;
    };
    // The third text lacks its closing brace and the last has words after it, yet both names
    // count. The fourth is valid JSON but an array, so no name is found.
    const Case cases[] = {
        {"", ""},
        {"not json", ""},
        {R"({"Device Name":"Cam")", "Cam"},
        {R"(["Device Name"])", ""},
        {R"({"Device Name":"Cam"} trailing)", "Cam"},
    };
    for (const Case& c : cases) {
        KTAVDeviceDescription description;
        // Despite its text, this value is expected to be gone afterwards, even for empty input.
        description.mName = "kept";
        EXPECT_EQ(description.FromJSON(c.text).GetCode(), KTAVResult::Ok) << c.text;
        EXPECT_EQ(description.mName, c.name) << c.text;
        EXPECT_TRUE(description.mPresent) << c.text;
    }
}

TEST(KTAVDevice, IsAPinlessFilterNamedAfterItsDevice)
{
    auto owner = std::make_shared<KTAVTestUnit>("owner", 0, 0);
    auto device = std::make_shared<KTAVDevice>("Cam", nullptr, owner);
    EXPECT_EQ(device->GetFriendlyName(), "Device <Cam>");
    EXPECT_EQ(device->GetFilterType(), 0);
    EXPECT_EQ(device->GetNumInputPins(), 0);
    EXPECT_EQ(device->GetNumOutputPins(), 0);
    EXPECT_TRUE(device->IsDirectlyOwnedBy(owner));
    EXPECT_EQ(device->GetDeviceOwner(), owner);
    // Built without a map, it has the filter's properties only.
    EXPECT_EQ(device->GetPropertyMap()->count(kKTAVPropDeviceDescription), 0u);

    // The owner reference is weak.
    std::weak_ptr<KTAVUnit> watch = owner;
    // This drops the last strong reference; were the device to hold its owner strongly, the watch
    // would not expire.
    owner.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(device->GetDeviceOwner(), nullptr);
}

TEST(KTAVDevice, PublishesItsDescriptionReadOnly)
{
    // The property list is passed explicitly here; it is what brings in the description property.
    // A null owner is accepted.
    auto device = std::make_shared<KTAVDevice>("Cam", KTAVDevice::GetPropertyList(), nullptr);
    EXPECT_EQ(device->GetOwner(), nullptr);
    EXPECT_TRUE(device->IsPropertyReadOnly(kKTAVPropDeviceDescription));
    KTAVDeviceDescription description;
    description.mName = "Cam";
    description.mDevicePath = "cam-1";
    description.mPresent = true;
    device->SetDescription(description);
    EXPECT_EQ(device->GetJsonProperty(kKTAVPropDeviceDescription),
              R"({"Device Name":"Cam","Device Path":"cam-1","Device Present":true})");
    // Had the write gone through, "{}" would have emptied the name, so a name still reading "Cam"
    // proves that it was ignored.
    device->SetJsonProperty(kKTAVPropDeviceDescription, "{}");
    EXPECT_EQ(device->GetDescription().mName, "Cam");
}

} // namespace
