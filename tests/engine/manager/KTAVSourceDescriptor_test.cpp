/*
 * Checks how a source descriptor gets its ID: the name, the normalised device path and the source
 * type in decimal are joined and hashed, and the 64-bit result is stored as decimal text.
 * ComputeID(true) leaves out the name, so a renamed device can still be matched. Normalising
 * shortens the path for certain USB devices only, which makes the different interface paths of one
 * device share an ID. HasUSBID searches the same kind of path for a vendor and product number.
 */
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/core/KTAVStringHash.h"
#include "engine/manager/KTAVSourceDescriptor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string IDOf(const std::string& hashedText)
{
    return std::to_string(KTAVStringHash64(hashedText));
}

// Both numbers are padded to four lower-case hexadecimal digits, so 0x0068 gives "pid_0068". The
// result has 21 characters and fits the buffer.
std::string MakerFragment(int productID)
{
    char text[32];
    snprintf(text, sizeof(text), "usb#vid_%04x&pid_%04x", kKTAVMakerUSBVendorID, productID);
    return text;
}

TEST(KTAVSourceDescriptor, ConstructorDescribesAnUnownedSourceWithItsComputedID)
{
    const KTAVSourceDescriptor descriptor(10, 1, "Camera", "cam-1", "");
    EXPECT_EQ(descriptor.mName, "Camera");
    EXPECT_EQ(descriptor.mUnitKind, KTAVUnitKindSource);
    EXPECT_FALSE(descriptor.mIsOwned);
    EXPECT_EQ(descriptor.mOwnerName, "");
    EXPECT_EQ(descriptor.mOwnerID, "");
    EXPECT_EQ(descriptor.mLookupName, "");
    EXPECT_EQ(descriptor.mSourceType, 10);
    EXPECT_EQ(descriptor.mUsageType, 1);
    EXPECT_EQ(descriptor.mDevicePath, "cam-1");
    EXPECT_EQ(descriptor.mExtra, "");
    // Written out as literals and not computed with IDOf, so that a change to the hash function
    // itself also fails here. The value for ComputeID(true) lies above the signed 64-bit range, so
    // the hash has to be printed as unsigned.
    EXPECT_EQ(descriptor.mID, "9568193854977990989");
    EXPECT_EQ(descriptor.ComputeID(false), "9568193854977990989");
    EXPECT_EQ(descriptor.ComputeID(true), "16504100617510962579");
}

TEST(KTAVSourceDescriptor, EmptyDescriptorNamesNoSource)
{
    const KTAVSourceDescriptor empty;
    EXPECT_EQ(empty.mUnitKind, 0);
    EXPECT_EQ(empty.mSourceType, 0);
    EXPECT_EQ(empty.mUsageType, 0);
    // The default constructor computes no ID. Passing empty texts and type 0 to the other
    // constructor does give one, the hash of "0".
    EXPECT_TRUE(empty.mID.empty());
    EXPECT_TRUE(empty.mName.empty());
}

TEST(KTAVSourceDescriptor, NameCountsUnlessSuppressed)
{
    const KTAVSourceDescriptor first(11, 1, "Capture A", "usb://1/2/3", "");
    const KTAVSourceDescriptor renamed(11, 1, "Capture B", "usb://1/2/3", "");
    EXPECT_NE(first.mID, renamed.mID);
    EXPECT_EQ(first.ComputeID(true), renamed.ComputeID(true));
    // Usage type and extra text take no part; the source type does.
    EXPECT_EQ(first.mID, KTAVSourceDescriptor(11, 2, "Capture A", "usb://1/2/3", "x").mID);
    EXPECT_NE(first.mID, KTAVSourceDescriptor(10, 1, "Capture A", "usb://1/2/3", "").mID);
}

TEST(KTAVSourceDescriptor, HashedTextIsNamePathAndSignedType)
{
    struct Case {
        int32_t sourceType;
        const char* name;
        const char* path;
        const char* hashed;
    };
    // The parts are joined without separators: "Mic", "74" and 2 become "Mic742", and name "Mic7"
    // with path "4" would give the same text. A negative type keeps its sign.
    const Case cases[] = {
        {-1, "Cam", "p", "Camp-1"},
        {0, "", "", "0"},
        {13, "Vantrel", "", "Vantrel13"},
        {2, "Mic", "74", "Mic742"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KTAVSourceDescriptor(c.sourceType, 0, c.name, c.path, "").mID, IDOf(c.hashed)) << c.hashed;
}

TEST(KTAVSourceDescriptor, DeviceInstanceFragmentsCutThePathTo76Characters)
{
    const std::string tail(40, 'x');
    const std::string plainLong = "\\\\?\\usb#vid_0bda&pid_5850&mi_00#" + tail + "#{e5323777-f976-4f5b}";
    // Makes sure the path is long enough to be cut, so that getting it back whole shows that its
    // IDs are not among those shortened.
    ASSERT_GT(plainLong.size(), 76u);
    EXPECT_EQ(KTAVSourceDescriptor(9, 1, "", plainLong, "").GetNormalizedDeviceID(), plainLong);

    for (const std::string& fragment :
         {std::string("usb#vid_1164&pid_f5f0"), MakerFragment(0x0068), MakerFragment(0x0075)}) {
        // The path has 93 characters: 4 for the prefix, 21 for the fragment, 7 for "&mi_00#", 40
        // for the tail and 21 for the rest. The first 76 end in "#{65", so most of the last part
        // and whatever is appended after it cannot affect the ID.
        const std::string path = "\\\\?\\" + fragment + "&mi_00#" + tail + "#{65e8773d-8f56-11d0}";
        ASSERT_GT(path.size(), 76u);
        const KTAVSourceDescriptor descriptor(9, 1, "Device", path, "");
        EXPECT_EQ(descriptor.GetNormalizedDeviceID(), path.substr(0, 76)) << fragment;
        // Two interface paths of one device get one ID.
        EXPECT_EQ(descriptor.mID, KTAVSourceDescriptor(9, 1, "Device", path + "#other", "").mID) << fragment;
    }
    // A path shorter than 76 characters stays whole.
    const std::string shortPath = "x" + MakerFragment(0x0068);
    EXPECT_EQ(KTAVSourceDescriptor(9, 1, "", shortPath, "").GetNormalizedDeviceID(), shortPath);
}

TEST(KTAVSourceDescriptor, HasUSBIDComparesLowerCaseHexadecimal)
{
    const KTAVSourceDescriptor lower(9, 1, "", "\\\\?\\" + MakerFragment(0x0075) + "&mi_00", "");
    // 117 is 0x75 and matches "pid_0075"; 104 is 0x68 and does not.
    EXPECT_TRUE(lower.HasUSBID(kKTAVMakerUSBVendorID, 117));
    EXPECT_FALSE(lower.HasUSBID(kKTAVMakerUSBVendorID, 104));

    // Turns the whole path to upper case, including "VID" and "PID". It no longer matches, so
    // callers must supply the path in lower case.
    std::string upperPath = lower.mDevicePath;
    for (char& c : upperPath)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(KTAVSourceDescriptor(9, 1, "", upperPath, "").HasUSBID(kKTAVMakerUSBVendorID, 117));
    // This path contains 117 in decimal but no vid/pid fragment, so it does not match, and neither
    // does an empty path.
    EXPECT_FALSE(KTAVSourceDescriptor(11, 1, "", "usb://15228/117/1", "").HasUSBID(kKTAVMakerUSBVendorID, 117));
    EXPECT_FALSE(KTAVSourceDescriptor(9, 1, "", "", "").HasUSBID(kKTAVMakerUSBVendorID, 117));
}

} // namespace
