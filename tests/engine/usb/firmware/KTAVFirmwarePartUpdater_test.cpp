/*
 * Drives the firmware update path against a fake device that stores each written image in memory.
 * An image goes from a file through the part updater's checks, or straight through
 * UpdatePartFromFile, and ends in the device's UpdatePart, so the list of updates tells whether
 * anything was written. The device answers by part: 1 can be updated, 2 exists but refuses, 0 can
 * be hidden. The fixture makes a new folder, image file and device for each test.
 */
#include "engine/usb/firmware/KTAVFirmwarePartUpdater.h"
#include "engine/usb/firmware/KTAVFirmwareUpdateInterface.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/CTestUnreadableFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// A device with parts 0 to 2 whose updates are recorded.
class KTAVTestFirmwareDevice : public KTAVFirmwareUpdateInterface {
public:
    bool HasPart(int part) override { return part >= 0 && part <= 2 && !(part == 0 && mNoBase); }
    // The part is tested first, so asking about part 2 uses up no answer. The count may fall below
    // 0 and the answer is still no.
    bool CanUpdatePart(int part) override { return part != 2 && mUpdatableAnswers-- > 0; }
    KTAVFirmwareVersion GetPartVersion(int part) override { return KTAVFirmwareVersion(mVersions[part], 2); }
    KTAVResult PrepareUpdate(int) override { return KTAVResult::Ok; }
    KTAVResult UpdatePart(int part, const void* data, uint32_t size) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // Copied, because the caller's buffer need not outlive the call.
        mUpdates.push_back({part, std::vector<uint8_t>(bytes, bytes + size)});
        return KTAVResult::Ok;
    }
    KTAVResult FinishUpdate(int) override { return KTAVResult::Ok; }

    std::map<int, int64_t> mVersions{{0, 10203}, {1, 180432}, {2, 10000}};
    std::vector<std::pair<int, std::vector<uint8_t>>> mUpdates;
    bool mNoBase = false;
    // How many more times CanUpdatePart may say yes.
    int mUpdatableAnswers = 1000;
};

class KTAVFirmwareUpdateTest : public ::testing::Test {
protected:
    void SetUp() override { std::ofstream(mImage, std::ios::binary) << "IMAGE"; }

    CTestTemporaryFolder mFolder{"firmware"};
    // Built from mFolder, which must therefore stay declared above it.
    std::string mImage = mFolder.Path("FW_Osprey_Pro_MCU.bin");
    std::shared_ptr<KTAVTestFirmwareDevice> mDevice = std::make_shared<KTAVTestFirmwareDevice>();
};

TEST_F(KTAVFirmwareUpdateTest, UpdateFromFileHandsTheWholeImageOn)
{
    EXPECT_EQ(mDevice->UpdatePartFromFile(1, mFolder.Path("missing.bin")).GetCode(), KTAVResult::ErrInvalidPath);
    EXPECT_EQ(mDevice->UpdatePartFromFile(1, mImage).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(mDevice->mUpdates.size(), 1u);
    EXPECT_EQ(mDevice->mUpdates[0].second, (std::vector<uint8_t>{'I', 'M', 'A', 'G', 'E'}));
}

// Neither waited on nor read without bound: told, and nothing is written.
TEST_F(KTAVFirmwareUpdateTest, AnImageThatIsNotARegularFileOfASensibleSizeIsToldAndNotWritten)
{
    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        const std::string path = mFolder.Path(file.name);
        file.make(path);
        // A new capture for each file keeps its messages apart from those of the file before.
        NSLogTestingCapture log;
        EXPECT_EQ(mDevice->UpdatePartFromFile(1, path).GetCode(), KTAVResult::ErrUnknown) << file.name;
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Could not read the firmware image " + path + ": " + file.why});
    }
    EXPECT_TRUE(mDevice->mUpdates.empty());
}

TEST_F(KTAVFirmwareUpdateTest, ThePartUpdaterChecksDevicePartAndFile)
{
    KTAVFirmwarePartUpdater mcu(1, mDevice);
    KTAVFirmwarePartUpdater fpga(2, mDevice);
    EXPECT_EQ(fpga.Update(mImage).GetCode(), KTAVResult::ErrTimeOut);
    EXPECT_EQ(mcu.Update(mFolder.Path("missing.bin")).GetCode(), KTAVResult::ErrInvalidPath);
    EXPECT_EQ(mcu.Update(mImage).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mcu.UpdateIfNewer(mImage, 180432, false).GetCode(), KTAVResult::OkNoDataChanged);
    // Force skips the comparison with the device's version, but a version of -1 still writes
    // nothing.
    EXPECT_EQ(mcu.UpdateIfNewer(mImage, -1, true).GetCode(), KTAVResult::OkNoDataChanged);
    EXPECT_EQ(mcu.UpdateIfNewer(mImage, 180432, true).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mcu.UpdateIfNewer(mImage, 180433, false).GetCode(), KTAVResult::Ok);
    // Written so far: the plain update, the forced one and the newer one.
    EXPECT_EQ(mDevice->mUpdates.size(), 3u);
    // A newer image is written through Update, which asks the device again.
    mDevice->mUpdatableAnswers = 1;
    // UpdateIfNewer spends the single answer on its own check, so the check inside Update gets a
    // no and nothing is written.
    EXPECT_EQ(mcu.UpdateIfNewer(mImage, 180433, false).GetCode(), KTAVResult::ErrTimeOut);
    EXPECT_EQ(mDevice->mUpdates.size(), 3u);
    mDevice->mUpdatableAnswers = 1000;
    // A folder is no file to read.
    EXPECT_EQ(mcu.Update(mFolder.GetPath()).GetCode(), KTAVResult::ErrInvalidPath);

    // The updater must not keep the device alive: once this last owner lets go, its calls report a
    // null pointer.
    mDevice.reset();
    EXPECT_EQ(mcu.Update(mImage).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(mcu.UpdateIfNewer(mImage, 1, true).GetCode(), KTAVResult::ErrNullPointer);
}

TEST_F(KTAVFirmwareUpdateTest, VersionListsNameThePartsTheDeviceHas)
{
    EXPECT_EQ(KTAVDescribeFirmwareVersions(*mDevice), "01.02.03 (MCU: 18.04.32 / FPGA: 01.00.00)");
    mDevice->mNoBase = true;
    // Without the base version the parts stand alone, with no brackets around them.
    EXPECT_EQ(KTAVDescribeFirmwareVersions(mDevice), "MCU: 18.04.32 / FPGA: 01.00.00");
    EXPECT_EQ(KTAVDescribeFirmwareVersions(std::shared_ptr<KTAVFirmwareUpdateInterface>()), "");
}

} // namespace
