/*
 * Loads capability files into the database singleton and checks what its lookups then answer. A
 * test writes JSON into a temporary folder, calls Load on the folder and reads the entries back,
 * either directly or through FindVideoCaptureCapabilities. The singleton outlives each test, so
 * the fixture clears it before and after, and the table of files clears it between rows. The last
 * test works on a single record without the database and checks its firmware questions.
 */
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/devices/KTAVDeviceCapabilitiesDatabase.h"
#include "engine/devices/KTAVDeviceFamily.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/CTestUnreadableFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Database = KTAVDeviceCapabilitiesDatabase;
using Record = KTAVDeviceCapabilitiesVideoCapture;

const std::string kVendor = std::to_string(kKTAVMakerUSBVendorID);

KTAVDeviceIdentity USB(uint16_t vendor, uint16_t product)
{
    return KTAVDeviceIdentity{KTAVDeviceBusUSB, vendor, product, 0};
}

// Looks an identity up; the record when the answer is one of success.
std::shared_ptr<Record> Find(const Database& database, const KTAVDeviceIdentity& identity, int32_t expected)
{
    // Made before the lookup and returned whatever its result, so a caller can also check that a
    // failed lookup left the record at its defaults.
    auto out = std::make_shared<Record>();
    EXPECT_EQ(database.FindVideoCaptureCapabilities(identity, out).GetCode(), expected);
    return out;
}

struct FileCase {
    const char* what;
    std::string json;
    int32_t loadResult;
    std::function<void(const Database&)> check;
};

class KTAVDeviceCapabilitiesDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { Database::GetInstance().Clear(); }
    void TearDown() override { Database::GetInstance().Clear(); }

    KTAVResult LoadText(const std::string& json)
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Load opens the file. A named stream still open at that point could leave the text
        // unwritten.
        std::ofstream(mFolder.Path(Database::kFileName)) << json;
        return Database::GetInstance().Load(mFolder.GetPath());
    }

    CTestTemporaryFolder mFolder{"capabilities"};
};

TEST_F(KTAVDeviceCapabilitiesDatabaseTest, FilesAreReadAsTheirMembersSay)
{
    // Goes first in the array in two cases: in one the entry after it inherits its values, in the
    // other it answers for an unknown device. Product 118 is 0x0076, which belongs to family 2.
    const std::string defaults = R"({"name": "DirectShow Defaults", "bus": 1, "vendorID": )" + kVendor +
                                 R"(, "productID": 118, "supportsPictureSettings": true, "availableAudioInputs": 2,
        "preferredColorSpace": "YUY2", "firmwareMCU": {"version": 999, "versionFormat": 2}})";
    const FileCase cases[] = {
        {"entries inherit the defaults entry, not the built-in values",
         R"({"deviceCapabilities": [)" + defaults + R"(, {"supportsHDRAsInput": true}]})", KTAVResult::Ok,
         [](const Database& db) {
             ASSERT_EQ(db.GetEntries().size(), 2u);
             const Record& entry = db.GetEntries()[1];
             // The second entry gives only supportsHDRAsInput; its name, identity and audio inputs
             // come from the entry before it.
             EXPECT_EQ(entry.mName, "DirectShow Defaults");
             EXPECT_EQ(entry.mIdentity, USB(kKTAVMakerUSBVendorID, 118));
             EXPECT_EQ(entry.mFamily, 2);
             EXPECT_TRUE(entry.mSupportsPictureSettings);
             EXPECT_TRUE(entry.mSupportsHDRAsInput);
             EXPECT_EQ(entry.mAvailableAudioInputs, 2);
             EXPECT_EQ(entry.mPreferredColorSpace, KTAVMakeFourCC("YUY2"));
             // Firmware parts take nothing from the defaults entry.
             EXPECT_EQ(entry.mFirmware[1].mPart, 1);
             EXPECT_FALSE(entry.mFirmware[1].mVersion.IsValid());
             // Format 2 reads the number as pairs of decimal digits: 999 is 000999, hence
             // 00.09.99.
             EXPECT_EQ(db.GetEntries()[0].mFirmware[1].mVersion.ToString(), "00.09.99");
             EXPECT_EQ(entry.mIntervalHDRHysteresisMs, -1);
             EXPECT_FALSE(db.GetAllowAllDevices());
         }},
        {"numbers are cut to their widths and fractions count as absent",
         R"({"deviceCapabilities": [{"vendorID": 70000, "startDelayMs": 12.5, "audioLatency100ns": 3000000000,
             "availableAudioInputs": 4.0, "minimumFirmwareMCUForHDR": -7}]})",
         KTAVResult::Ok,
         [](const Database& db) {
             const Record& entry = db.GetEntries().at(0);
             // Cut to 16 bits: 70000 - 65536 = 4464.
             EXPECT_EQ(entry.mIdentity.mVendorID, 4464);
             // 12.5 is not rounded; the member is treated as missing and the start delay keeps its
             // default of 0.
             EXPECT_EQ(entry.mStartDelayMs, 0);
             // Cut to 32 bits, the value becomes 3000000000 - 4294967296 = -1294967296, as the
             // field is signed.
             EXPECT_EQ(entry.mAudioLatency100ns, static_cast<int32_t>(3000000000u));
             // 4.0 passes the engine's reader and arrives as an integer.
             EXPECT_EQ(entry.mAvailableAudioInputs, 4);
             EXPECT_EQ(entry.mMinimumFirmwareMCUForHDR, -7);
         }},
        {"a zero fraction reads as the integer", R"({"deviceCapabilities": [{"startDelayMs": 12.0}]})",
         KTAVResult::Ok, [](const Database& db) { EXPECT_EQ(db.GetEntries().at(0).mStartDelayMs, 12); }},
        {"members of the wrong type take the defaults",
         R"({"deviceCapabilities": [{"name": 5, "supportsEDIDMode": 1, "defaultEDID": true,
             "maxResolutions": {"width": 1}, "firmwareBase": [1]}]})",
         KTAVResult::Ok,
         [](const Database& db) {
             // A wrong type neither fails the load nor drops the entry. The number 1 does not pass
             // for a boolean, nor a single object for an array of resolutions.
             const Record& entry = db.GetEntries().at(0);
             EXPECT_EQ(entry.mName, "");
             EXPECT_FALSE(entry.mSupportsEDIDMode);
             EXPECT_EQ(entry.mDefaultEDID, "");
             EXPECT_TRUE(entry.mMaxResolutions.empty());
             EXPECT_FALSE(entry.mFirmware[0].mVersion.IsValid());
             EXPECT_EQ(entry.mPreferredColorSpace, KTAVMakeFourCC("NV12"));
         }},
        {"resolution sets keep one entry per pixel count, smallest first",
         R"({"deviceCapabilities": [{"maxResolutions": [
             {"width": 1920, "height": 1080, "frameRate": 60}, {"width": 1080, "height": 1920, "frameRate": 30},
             {"width": 1280, "height": 720, "frameRate": 59.94}],
             "resolutionBlacklist": [{"width": 640}]}]})",
         KTAVResult::Ok,
         [](const Database& db) {
             const Record& entry = db.GetEntries().at(0);
             // The set orders and compares by pixel count. 1920 x 1080 and 1080 x 1920 both have
             // 2073600 pixels, so the portrait one is taken as a duplicate and the first stays;
             // 1280 x 720 has 921600 and comes first.
             ASSERT_EQ(entry.mMaxResolutions.size(), 2u);
             auto it = entry.mMaxResolutions.begin();
             EXPECT_EQ(it->mWidth, 1280);
             EXPECT_FLOAT_EQ(it->mFrameRate, 59.94f);
             ++it;
             EXPECT_EQ(it->mWidth, 1920);
             EXPECT_FLOAT_EQ(it->mFrameRate, 60.0f);
             ASSERT_EQ(entry.mResolutionBlacklist.size(), 1u);
             EXPECT_EQ(entry.mResolutionBlacklist.begin()->mHeight, 0);
         }},
        {"colour spaces of four bytes only",
         R"({"deviceCapabilities": [{"preferredColorSpace": "BGRA"}, {"preferredColorSpace": "RGB"},
             {"preferredColorSpace": "NV12x"}]})",
         KTAVResult::Ok,
         [](const Database& db) {
             // The first character is in the lowest byte. A text of three or five bytes gives 0
             // rather than the built-in NV12, which is kept for a member of the wrong type.
             EXPECT_EQ(db.GetEntries().at(0).mPreferredColorSpace & 0xFF, static_cast<uint32_t>('B'));
             EXPECT_EQ(db.GetEntries().at(1).mPreferredColorSpace, 0u);
             EXPECT_EQ(db.GetEntries().at(2).mPreferredColorSpace, 0u);
         }},
        {"firmware objects fill their part with their own defaults",
         R"({"deviceCapabilities": [{"firmwareFPGA": {"fileName": "fpga.bin", "version": 180432,
             "versionFormat": 2, "versionString": "ignored", "updateOrder": 3, "mustDisconnectHDMI": true}}]})",
         KTAVResult::Ok,
         [](const Database& db) {
             // The index is the part: base 0, MCU 1, FPGA 2. The version text comes from the
             // number, 180432 in format 2, and versionString plays no part. With no post action in
             // the file the field stays at -1.
             const KTAVFirmwareEntry& fpga = db.GetEntries().at(0).mFirmware[2];
             EXPECT_EQ(fpga.mPart, 2);
             EXPECT_EQ(fpga.mFileName, "fpga.bin");
             EXPECT_EQ(fpga.mVersion.ToString(), "18.04.32");
             EXPECT_EQ(fpga.mUpdateOrder, 3);
             EXPECT_EQ(fpga.mPostAction, -1);
             EXPECT_TRUE(fpga.mMustDisconnectHDMI);
             EXPECT_EQ(db.GetEntries().at(0).mFirmware[3].mPart, 3);
         }},
        {"two entries of one identity: lookups take the first",
         R"({"deviceCapabilities": [{"name": "first", "bus": 1, "vendorID": )" + kVendor +
             R"(, "productID": 79}, {"name": "second", "bus": 1, "vendorID": )" + kVendor +
             R"(, "productID": 79}]})",
         KTAVResult::Ok,
         [](const Database& db) {
             EXPECT_EQ(Find(db, USB(kKTAVMakerUSBVendorID, 79), KTAVResult::Ok)->mName, "first");
             Find(db, USB(kKTAVMakerUSBVendorID, 80), KTAVResult::ErrNotFound);
         }},
        {"allow-all: an unknown device gets the first entry",
         R"({"allowAllDevices": true, "deviceCapabilities": [)" + defaults + R"(, {"name": "other"}]})",
         KTAVResult::Ok,
         [](const Database& db) {
             EXPECT_TRUE(db.IsDeviceSupported(USB(0x046D, 0xC31C)));
             EXPECT_TRUE(db.IsVendorProductKnown(1, 2));
             // OkButIncomplete tells the caller that the record is that of the first entry and not
             // of the device asked for.
             auto found = Find(db, USB(0x046D, 0xC31C), KTAVResult::OkButIncomplete);
             EXPECT_EQ(found->mName, "DirectShow Defaults");
         }},
        {"allow-all with no entries finds nothing", R"({"allowAllDevices": true, "deviceCapabilities": []})",
         KTAVResult::Ok,
         [](const Database& db) {
             // The flag is set, but there is no first entry to fall back on, so the lookup fails
             // and the record stays empty.
             EXPECT_TRUE(db.GetAllowAllDevices());
             auto out = Find(db, USB(1, 2), KTAVResult::ErrNotFound);
             EXPECT_EQ(out->mName, "");
         }},
        {"allow-all is not read without the array", R"({"allowAllDevices": true})", KTAVResult::Ok,
         [](const Database& db) {
             EXPECT_FALSE(db.GetAllowAllDevices());
             EXPECT_FALSE(db.HasEntries());
         }},
        {"an array root loads empty", R"([{"deviceCapabilities": []}])", KTAVResult::Ok,
         [](const Database& db) { EXPECT_FALSE(db.HasEntries()); }},
        {"damaged JSON is refused", R"({"deviceCapabilities": [{"name": "x"})", KTAVResult::ErrUnknown,
         [](const Database& db) { EXPECT_FALSE(db.HasEntries()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A refused load keeps the earlier entries, so without this the row before would show
        // through in the checks that expect none.
        Database::GetInstance().Clear();
        EXPECT_EQ(LoadText(c.json).GetCode(), c.loadResult);
        // The folder is remembered even when the load fails.
        EXPECT_EQ(Database::GetInstance().GetFolder(), mFolder.GetPath());
        c.check(Database::GetInstance());
    }
}

// Neither waited on nor read without bound: told with its path and why.
TEST_F(KTAVDeviceCapabilitiesDatabaseTest, AFileThatIsNotARegularFileOfASensibleSizeIsToldAndNotLoaded)
{
    const std::string path = mFolder.Path(Database::kFileName);
    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        file.make(path);
        // Created for each file, so the log holds what this load wrote; the comparison with a
        // one-element list also rules out a second message.
        NSLogTestingCapture log;
        const KTAVResult result = Database::GetInstance().Load(mFolder.GetPath());
        EXPECT_EQ(result.GetCode(), KTAVResult::ErrUnknown) << file.name;
        const std::string told = "could not read \"" + path + "\": " + file.why;
        EXPECT_EQ(result.GetMessage(), told);
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Device capabilities: " + told});
        EXPECT_FALSE(Database::GetInstance().HasEntries()) << file.name;
        std::remove(path.c_str());
    }
}

TEST_F(KTAVDeviceCapabilitiesDatabaseTest, AFailedLoadKeepsWhatWasLoadedBefore)
{
    ASSERT_EQ(LoadText(R"({"deviceCapabilities": [{"name": "kept"}]})").GetCode(), KTAVResult::Ok);
    EXPECT_EQ(LoadText("{ not json").GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(Database::GetInstance().GetEntries().at(0).mName, "kept");
    EXPECT_EQ(Database::GetInstance().Load(mFolder.Path("missing")).GetCode(), KTAVResult::ErrNotFound);
    // The folder moves to the one that failed although the entries are still those of the earlier
    // load, so the two need not belong together.
    EXPECT_EQ(Database::GetInstance().GetFolder(), mFolder.Path("missing"));
    EXPECT_EQ(Database::GetInstance().GetEntries().at(0).mName, "kept");
    // A folder where the file should be is no file.
    CTestTemporaryFolder other("capabilities-dir");
    ASSERT_EQ(mkdir(other.Path(Database::kFileName).c_str(), 0700), 0);
    EXPECT_EQ(Database::GetInstance().Load(other.GetPath()).GetCode(), KTAVResult::ErrNotFound);
}

TEST_F(KTAVDeviceCapabilitiesDatabaseTest, AnEmptyFolderReadsTheFileInTheCurrentDirectory)
{
    std::ofstream(mFolder.Path(Database::kFileName)) << R"({"deviceCapabilities": [{"name": "here"}]})";
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(mFolder.GetPath().c_str()), 0);
    // The result is checked only after the old directory is back: the directory belongs to the
    // whole process, and a failed ASSERT in between would return and leave it changed for later
    // tests.
    const KTAVResult result = Database::GetInstance().Load("");
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(result.GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Database::GetInstance().GetEntries().at(0).mName, "here");
}

TEST_F(KTAVDeviceCapabilitiesDatabaseTest, LookupsNeedAnOutObjectAndSupportFollowsTheFamily)
{
    const Database& db = Database::GetInstance();
    EXPECT_EQ(db.FindVideoCaptureCapabilities(USB(1, 2), nullptr).GetCode(), KTAVResult::ErrNullPointer);
    struct Case {
        KTAVDeviceIdentity identity;
        int32_t family;
    };
    // Family 0 means no known family. Bus, vendor and product all count: PCI product 3 is family 1
    // with one vendor and 0 with the other, and 0x0076 without a bus is 0.
    const Case cases[] = {
        {USB(kKTAVMakerUSBVendorID, 0x004F), 2}, {USB(kKTAVMakerUSBVendorID, 0x0076), 2},
        {USB(kKTAVMakerUSBVendorID, 0x0062), 4}, {USB(kKTAVMakerUSBVendorID, 0x0066), 5},
        {USB(kKTAVMakerUSBVendorID, 0x0075), 6}, {USB(kKTAVMakerUSBVendorID, 0x006B), 8},
        {USB(kKTAVMakerUSBVendorID, 0x0077), 0}, {USB(kKTAVPartnerUSBVendorID, 0xF5F0), 6},
        {USB(kKTAVPartnerUSBVendorID, 0xF535), 0}, {{KTAVDeviceBusPCI, kKTAVMakerPCIVendorID, 3, 0}, 1},
        {{KTAVDeviceBusPCI, kKTAVMakerPCIVendorID, 7}, 3}, {{KTAVDeviceBusPCI, kKTAVMakerPCIVendorID, 14}, 7},
        {{KTAVDeviceBusPCI, kKTAVMakerPCIVendorID, 17}, 0}, {{KTAVDeviceBusPCI, 0x10DE, 3}, 0},
        {{KTAVDeviceBusNone, kKTAVMakerUSBVendorID, 0x0076}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetDeviceFamily(c.identity), c.family) << c.identity.mProductID;
        // The database is empty here, so support rests on the family alone: 1 to 3 are supported,
        // while 4 to 8 are recognised but are not.
        EXPECT_EQ(db.IsDeviceSupported(c.identity), c.family >= 1 && c.family <= 3) << c.identity.mProductID;
    }
}

TEST(KTAVDeviceCapabilitiesVideoCapture, FirmwareQueries)
{
    KTAVDeviceCapabilitiesVideoCapture record;
    record.mFirmware[1].mVersion = KTAVFirmwareVersion(180432, 2);
    record.mFirmware[2].mVersion = KTAVFirmwareVersion(0x030201, 1);
    record.mFirmware[2].mHiddenFirmwareUpdate = true;
    // 180431 is older than the record's 180432, so there is an update. The next line gives none
    // for the same versions with the last argument false, while part 2 below, with its hidden flag
    // set, gives one even so.
    EXPECT_TRUE(record.IsFirmwareUpdateAvailable(KTAVFirmwareVersion(180431, 2), 1, true));
    EXPECT_FALSE(record.IsFirmwareUpdateAvailable(KTAVFirmwareVersion(180431, 2), 1, false));
    EXPECT_FALSE(record.IsFirmwareUpdateAvailable(KTAVFirmwareVersion(180432, 2), 1, true));
    // Without a valid version on both sides no update is reported: here the device's is missing,
    // on the next line the record's for part 0.
    EXPECT_FALSE(record.IsFirmwareUpdateAvailable(KTAVFirmwareVersion(), 1, true));
    EXPECT_FALSE(record.IsFirmwareUpdateAvailable(KTAVFirmwareVersion(1, 0), 0, true));
    // Format 1 compares the texts: "01.02.02" sorts before "01.02.03".
    EXPECT_TRUE(record.IsFirmwareUpdateAvailable(KTAVFirmwareVersion(0x020201, 1), 2, false));

    // The minimum is within reach, as the record offers 180432: 170000 lies below it and needs the
    // update, 180000 meets it. A version of -1 does not ask for one.
    record.mMinimumFirmwareMCUForHDR = 180000;
    EXPECT_TRUE(record.RequiresFirmwareUpdateForHDR(170000));
    EXPECT_FALSE(record.RequiresFirmwareUpdateForHDR(180000));
    EXPECT_FALSE(record.RequiresFirmwareUpdateForHDR(-1));
    // Now the minimum is above the 180432 on offer, so updating would not reach it and the answer
    // is false.
    record.mMinimumFirmwareMCUForHDR = 190000;
    EXPECT_FALSE(record.RequiresFirmwareUpdateForHDR(170000));
}

} // namespace
