// The on-board controller's firmware update on the simulated loader: the
// file check, the page layout, the loader's modes with the statuses they
// lead to, and power lost at chosen moments with the device coming back.

#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_ControllerUpdate.h"
#include "engine/usb/chip/KX200_Mac_I2C_IO.h"
#include "engine/usb/chip/Mac_Firmware.h"

#include "FirmwareUpdateRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

using Mode = IOUSBSimulatedSorrelLoader::Mode;

constexpr int32_t kFileError = -1;
const std::string kImageVersion = "20507";

class ControllerFirmwareUpdateTest : public ::testing::Test {
protected:
    std::vector<int32_t> Drain()
    {
        clock.mainLoop.RunPending();
        return recorder.Statuses();
    }

    FirmwareUpdateClock clock;
    FirmwareStatusRecorder recorder;
};

struct FileCase {
    const char* name;
    bool accepted;
};

class FirmwareFileCheckTest : public ControllerFirmwareUpdateTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FirmwareFileCheckTest, OnlyImagesOfTheRightLengthAndSignatureReachTheController)
{
    FirmwareBoardDevice device;
    device.fabric.ClearTransfers();
    // True either way: the outcome is in the statuses.
    EXPECT_TRUE(device.board->UpdateFirmware(FirmwareImagePath(GetParam().name)));
    const std::vector<int32_t> statuses = Drain();
    if (GetParam().accepted) {
        EXPECT_EQ(statuses.back(), 0x200E4);
        EXPECT_EQ(device.loader->GetImage(), ReadFirmwareImage(GetParam().name));
    } else {
        EXPECT_EQ(statuses, std::vector<int32_t>{kFileError});
        EXPECT_TRUE(device.fabric.GetTransfers().empty());
        EXPECT_EQ(device.loader->GetTransferCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FirmwareFileCheckTest,
                         ::testing::Values(FileCase{"image-30667.bin", false}, FileCase{"image-30668.bin", true},
                                           FileCase{"image-32768.bin", true}, FileCase{"image-32769.bin", false},
                                           FileCase{"image-bad-signature.bin", false},
                                           FileCase{"no-such-image.bin", false}, FileCase{"", false}));

struct LayoutCase {
    const char* name;
    size_t fullPages;
    // Length of the last page; 0 when the image ends on a full page.
    size_t lastPage;
    // 16 zero bytes follow as one more page.
    bool endMark;
};

class FirmwarePageLayoutTest : public ControllerFirmwareUpdateTest,
                               public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FirmwarePageLayoutTest, ImageGoesOutInPagesOf61ByteChunks)
{
    const LayoutCase& layout = GetParam();
    FirmwareBoardDevice device;
    ASSERT_TRUE(device.board->UpdateFirmware(FirmwareImagePath(layout.name)));

    const std::vector<uint8_t> image = ReadFirmwareImage(layout.name);
    const auto pages = device.loader->GetPages();
    const size_t written = layout.fullPages + (layout.lastPage ? 1 : 0);
    ASSERT_EQ(pages.size(), written + (layout.endMark ? 1 : 0));
    const std::vector<uint8_t> fullChunks = {61, 61, 61, 61, 61, 61, 61, 61, 24};
    for (size_t i = 0; i < layout.fullPages; ++i) {
        EXPECT_EQ(pages[i].number, i);
        EXPECT_EQ(pages[i].chunkLengths, fullChunks) << "page " << i;
        EXPECT_EQ(pages[i].commitLength, 0);
    }
    if (layout.lastPage) {
        const auto& last = pages[layout.fullPages];
        EXPECT_EQ(last.bytes.size(), layout.lastPage);
        EXPECT_EQ(last.commitLength, static_cast<uint8_t>(layout.lastPage));
        EXPECT_EQ(std::accumulate(last.chunkLengths.begin(), last.chunkLengths.end(), size_t{0}), layout.lastPage);
    }
    if (layout.endMark) {
        EXPECT_EQ(pages.back().number, written);
        EXPECT_EQ(pages.back().bytes, std::vector<uint8_t>(16, 0));
    }
    EXPECT_EQ(device.loader->GetImage(), image);
    EXPECT_EQ(Drain(), CompletedUpdateStatuses(static_cast<int32_t>((image.size() + 511) / 512)));
    // The controller runs the new image, and the update flag is clear again.
    EXPECT_EQ(device.board->GetFirmwareVersionString(), kImageVersion);
    EXPECT_FALSE(device.loader->IsInLoader());
    EXPECT_EQ(device.loader->GetConfigurationWords()[0] & 0x02, 0);
}

INSTANTIATE_TEST_SUITE_P(Images, FirmwarePageLayoutTest,
                         ::testing::Values(LayoutCase{"image-32768.bin", 64, 0, false},
                                           LayoutCase{"image-32256.bin", 63, 0, true},
                                           LayoutCase{"image-31000.bin", 60, 280, false},
                                           LayoutCase{"image-30668.bin", 59, 460, false}));

TEST_F(ControllerFirmwareUpdateTest, PercentageFollowsThePagesWritten)
{
    // 62 full pages: 31 written make 53 percent.
    std::vector<uint8_t> image = ReadFirmwareImage("image-32768.bin");
    image.resize(62 * 512);
    FirmwareBoardDevice device;
    KX200_ChipContext& context = *device.board->GetChipContext();
    context.EnsureFirmware();
    ASSERT_TRUE(context.firmware->Update(image.data(), image.size()));
    const std::vector<int32_t> statuses = Drain();
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), 0x4000 | 0x80 | 53), statuses.end());
    EXPECT_EQ(statuses, CompletedUpdateStatuses(62));
    const KX200_FirmwareUpdateState state = KX200_GetFirmwareUpdateState();
    EXPECT_EQ(state.status, 0x20000);
    EXPECT_EQ(state.pageCount, 62);
    EXPECT_STREQ(state.statusText, "Update config ...33");
}

TEST_F(ControllerFirmwareUpdateTest, TooShortImageIsRefusedWithoutTraffic)
{
    FirmwareBoardDevice device;
    KX200_ChipContext& context = *device.board->GetChipContext();
    context.EnsureFirmware();
    device.fabric.ClearTransfers();
    const uint8_t image[10] = {};
    EXPECT_TRUE(context.firmware->Update(image, sizeof image));
    EXPECT_TRUE(context.firmware->Update(nullptr, 20000));
    EXPECT_EQ(Drain(), (std::vector<int32_t>{0x200000, 0x200000}));
    EXPECT_EQ(device.loader->GetTransferCount(), 0u);
}

struct ModeCase {
    const char* label;
    Mode mode;
    int faultPage;
    // Presence queries answered busy before the controller answers (-1: all).
    int busyAnswers;
    // The statuses end with the completed update.
    bool completes;
    int32_t lastStatus;
    // A status that must be posted this many times.
    int32_t counted;
    int count;
    // The statuses the run starts with (61 pages: page 1 is 8 percent, 2 is
    // 10, 3 is 11).
    std::vector<int32_t> opening;
};

class FirmwareLoaderModeTest : public ControllerFirmwareUpdateTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(FirmwareLoaderModeTest, ModeLeadsToItsStatusesAndALaterUpdateCompletes)
{
    const ModeCase& mode = GetParam();
    FirmwareBoardDevice device;
    device.loader->SetMode(mode.mode, mode.faultPage);
    device.fabric.SetBusyAnswers(mode.busyAnswers);
    const std::string path = FirmwareImagePath("image-31000.bin");

    EXPECT_TRUE(device.board->UpdateFirmware(path));
    const std::vector<int32_t> statuses = Drain();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), mode.lastStatus);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), mode.counted), mode.count);
    ASSERT_GE(statuses.size(), mode.opening.size());
    EXPECT_EQ(std::vector<int32_t>(statuses.begin(), statuses.begin() + static_cast<std::ptrdiff_t>(mode.opening.size())),
              mode.opening);
    if (mode.completes)
        return;

    // A failed update leaves the controller in its loader (or still busy),
    // from which a good update completes.
    device.loader->SetMode(Mode::Accept);
    device.fabric.SetBusyAnswers(0);
    recorder.Clear();
    EXPECT_TRUE(device.board->UpdateFirmware(path));
    EXPECT_EQ(Drain().back(), 0x200E4);
    EXPECT_EQ(device.board->GetFirmwareVersionString(), kImageVersion);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FirmwareLoaderModeTest,
    ::testing::Values(
        ModeCase{"Accept", Mode::Accept, 0, 0, true, 0x200E4, 0x387, 1,
                 {0x387, 0x487, 0x587, 0x887, 0x2087, 0x4087, 0x4088}},
        // Refused programming is reported and the pages are written all the same.
        ModeCase{"RefuseProgramming", Mode::RefuseProgramming, 0, 0, true, 0x200E4, 0x800000, 1,
                 {0x387, 0x487, 0x587, 0x887, 0x800000, 0x4087}},
        // Each later attempt starts with the percentage the last one reached
        // and finds the update flag already set.
        ModeCase{"RejectPage", Mode::RejectPage, 3, 0, false, 0x1000000, 0x1000000, 16,
                 {0x387, 0x487, 0x587, 0x887, 0x2087, 0x4087, 0x4088, 0x408A, 0x408B, 0x1000000, 0x38B, 0x58B,
                  0x88B, 0x208B, 0x4087}},
        ModeCase{"NoChunkAck", Mode::NoChunkAck, 2, 0, false, 0x1000000, 0x20000000, 16,
                 {0x387, 0x487, 0x587, 0x887, 0x2087, 0x4087, 0x4088, 0x408A, 0x20000000, 0x1000000, 0x38A}},
        // The image passes its check while its checksum or its length
        // matches; it fails only when neither does.
        ModeCase{"BadChecksum", Mode::BadChecksum, 0, 0, true, 0x200E4, 0x2000000, 0, {0x387, 0x487}},
        ModeCase{"BadLength", Mode::BadLength, 0, 0, true, 0x200E4, 0x2000000, 0, {0x387, 0x487}},
        ModeCase{"BadChecksumAndLength", Mode::BadChecksumAndLength, 0, 0, false, 0x2000000, 0x2000000, 16,
                 {0x387, 0x487}},
        ModeCase{"BusyThreeTimes", Mode::Accept, 0, 3, true, 0x200E4, 0x200E4, 1, {0x387, 0x487}},
        ModeCase{"BusyAlways", Mode::Accept, 0, -1, false, 0x4000000, 0x4000000, 1, {0x4000000}}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.label); });

TEST_F(ControllerFirmwareUpdateTest, BusyControllerIsGivenUpOnAfterFiftyWaits)
{
    FirmwareBoardDevice device;
    device.fabric.SetBusyAnswers(-1);
    clock.Reset();
    EXPECT_TRUE(device.board->UpdateFirmware(FirmwareImagePath("image-31000.bin")));
    EXPECT_EQ(Drain(), std::vector<int32_t>{0x4000000});
    EXPECT_EQ(clock.WaitedMs(), 50 * 100);
    EXPECT_EQ(device.loader->GetTransferCount(), 0u);
}

TEST_F(ControllerFirmwareUpdateTest, AbsentLoaderAndSilentControllerMakeSixteenAttempts)
{
    FirmwareBoardDevice device;
    device.fabric.SetControllerMode(IOUSBSimulatedSorrelFabric::ControllerMode::Silent);
    device.loader->SetMode(Mode::Absent);
    EXPECT_TRUE(device.board->UpdateFirmware(FirmwareImagePath("image-31000.bin")));
    std::vector<int32_t> expected;
    for (int attempt = 0; attempt < 16; ++attempt)
        expected.insert(expected.end(), {0x387, 0x100000});
    EXPECT_EQ(Drain(), expected);
}

TEST_F(ControllerFirmwareUpdateTest, FailedUpdateReportsTrueAndKeepsItsStatus)
{
    FirmwareBoardDevice device;
    device.loader->SetMode(Mode::BadChecksumAndLength);
    EXPECT_TRUE(device.board->UpdateFirmware(FirmwareImagePath("image-31000.bin")));
    EXPECT_EQ(KX200_GetFirmwareUpdateState().status, 0x2000000);
    EXPECT_TRUE(device.loader->IsInLoader());
}

// Power lost at a moment of the run; the device stays away until the run
// ends, then comes back with the controller in its loader.
class FirmwarePowerLossTest : public ControllerFirmwareUpdateTest, public ::testing::WithParamInterface<int> {};

TEST_P(FirmwarePowerLossTest, CutUpdateFailsAndTheDeviceComesBackRecoverable)
{
    const std::string path = FirmwareImagePath("image-31000.bin");
    std::shared_ptr<IOUSBSimulatedSorrelLoader> loader;
    {
        FirmwareBoardDevice device;
        loader = device.loader;
        loader->SetMode(Mode::PowerLoss, GetParam());
        EXPECT_TRUE(device.board->UpdateFirmware(path));
        const std::vector<int32_t> statuses = Drain();
        ASSERT_FALSE(statuses.empty());
        // The last status is an error code, not a stage.
        EXPECT_EQ(statuses.back() & 0xFFFF, 0) << std::hex << statuses.back();
        EXPECT_FALSE(loader->IsPowered());
    }
    loader->PowerOn();
    loader->SetMode(Mode::Accept);
    recorder.Clear();

    FirmwareBoardDevice device(loader);
    // The controller is silent; only its loader answers.
    EXPECT_EQ(device.board->GetFirmwareVersionString(), "0");
    EXPECT_TRUE(device.board->UpdateFirmware(path));
    const std::vector<int32_t> statuses = Drain();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), 0x200E4);
    EXPECT_EQ(device.board->GetFirmwareVersionString(), kImageVersion);
    EXPECT_EQ(device.loader->GetImage(), ReadFirmwareImage("image-31000.bin"));
}

INSTANTIATE_TEST_SUITE_P(Moments, FirmwarePowerLossTest,
                         ::testing::Values(0, 30, 60, IOUSBSimulatedSorrelLoader::kAtConfigRestore),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param < 0 ? std::string("ConfigurationRestore")
                                                   : "Page" + std::to_string(info.param);
                         });

TEST_F(ControllerFirmwareUpdateTest, UpdateRunsUnderHostAccessAndEndsIt)
{
    FirmwareBoardDevice device;
    KX200_ChipContext& context = *device.board->GetChipContext();
    int32_t markDuringRun = 0;
    clock.onWait = [&] { markDuringRun = std::max(markDuringRun, context.hostAccessMark); };
    EXPECT_TRUE(device.board->UpdateFirmware(FirmwareImagePath("image-31000.bin")));
    clock.onWait = nullptr;
    EXPECT_NE(markDuringRun, 0);
    EXPECT_EQ(context.hostAccessMark, 0);
}

TEST_F(ControllerFirmwareUpdateTest, StatusNotificationsCarryTheirValueOnTheMainQueue)
{
    KX200_PostFirmwareStatus(0x387);
    KX200_PostFirmwareStatus(kFileError);
    KX200_PostUpdatedFirmwareVersion(20507);
    // Nothing arrives until the main queue runs.
    EXPECT_TRUE(recorder.Statuses().empty());
    // The version form carries no "statusValue".
    EXPECT_EQ(Drain(), (std::vector<int32_t>{0x387, kFileError, 0}));
    EXPECT_TRUE(recorder.AllOnMainThread());
}

} // namespace
