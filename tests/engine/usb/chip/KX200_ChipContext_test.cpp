#include "engine/usb/chip/KX200_ChipContext.h"

#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_IsBoardListed.h"
#include "engine/usb/chip/KX200_Mac_I2C_IO.h"
#include "engine/usb/chip/Mac_Firmware.h"
#include "engine/usb/chip/testing/KX200_DelayTesting.h"
#include "platform/foundation/testing/NSLogTesting.h"
#include "tests/support/CTestTemporaryFolder.h"
#include "tests/support/CTestUnreadableFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Records what the context forwards and answers with scripted values.
class RecordingTransport : public KX200_Transport {
public:
    struct Call {
        uint8_t request;
        uint16_t index;
        uint16_t value;
        uint16_t length;
        bool hostToDevice;
    };

    int32_t ControlTransfer(uint8_t request, uint16_t index, uint16_t value, uint8_t*, uint16_t length,
                            bool hostToDevice, uint32_t* transferred) override
    {
        calls.push_back({request, index, value, length, hostToDevice});
        if (transferred)
            *transferred = length;
        return status;
    }
    void StopInterruptRead() override { log.push_back("stop read"); }
    void StartInterruptRead() override { log.push_back("start read"); }
    bool IsInterruptReadPending() override { return pending; }
    bool IsInterruptReadArmed() override { return armed; }
    bool StartInterruptThread() override
    {
        log.push_back("start thread");
        return threadAnswer;
    }
    bool StopInterruptThread() override
    {
        log.push_back("stop thread");
        return threadAnswer;
    }

    std::vector<Call> calls;
    std::vector<std::string> log;
    int32_t status = 0;
    bool pending = false;
    bool armed = false;
    bool threadAnswer = true;
};

class DelayRecorder {
public:
    DelayRecorder()
    {
        KX200_DelayTesting::SetRecorder([this](KX200_DelayTesting::SleepKind kind, int64_t amount) {
            sleeps.emplace_back(kind, amount);
        });
    }
    ~DelayRecorder() { KX200_DelayTesting::SetRecorder({}); }

    std::vector<std::pair<KX200_DelayTesting::SleepKind, int64_t>> sleeps;
};

TEST(KX200_ChipContextTest, ConstructionSetsTheStartValues)
{
    KX200_ChipContext context(std::make_shared<RecordingTransport>());
    EXPECT_EQ(context.pauseFlag, 0);
    EXPECT_EQ(context.brightness, 0x81);
    EXPECT_EQ(context.contrast, 0x80);
    EXPECT_EQ(context.saturation, 0x80);
    EXPECT_EQ(context.hue, 0x80);
    EXPECT_EQ(context.sharpness, 32);
    EXPECT_EQ(context.audioSampleRate, 48000);
    EXPECT_EQ(context.frameBufferSize, 5529600);
    for (const auto& buffer : context.frameBuffers)
        EXPECT_NE(buffer, nullptr);
    EXPECT_EQ(context.windowFlag, 0);
    EXPECT_EQ(context.hostAccessMark, 0);
    EXPECT_EQ(context.identity, nullptr);
    EXPECT_TRUE(context.animationsFolder.empty());
    EXPECT_EQ(context.videoParse.packetLength, 0);
    // No I2C or firmware object until one is used.
    EXPECT_EQ(context.i2c, nullptr);
    EXPECT_EQ(context.firmware, nullptr);
    EXPECT_EQ(context.audioParse.stagedBytes, 0);

    ASSERT_NE(context.receiver, nullptr);
    EXPECT_EQ(context.receiver->formatChangeState, 0);
    EXPECT_EQ(context.receiver->capabilityFlags, 0);
    const HdmiTxState& tx = context.receiver->tx;
    EXPECT_EQ(tx.currentMode, 69);
    EXPECT_EQ(tx.audioSampleRate, 48000);
    EXPECT_EQ(tx.audioBits, 24);
    EXPECT_EQ(tx.audioChannels, 2);
    EXPECT_EQ(tx.outputFormatID, 34);
    EXPECT_EQ(tx.edidValid, 0);
    EXPECT_EQ(tx.chipContext, nullptr);
}

TEST(KX200_ChipContextTest, ControlTransferPassesIndexBeforeValueAndTheDirection)
{
    auto transport = std::make_shared<RecordingTransport>();
    KX200_ChipContext context(transport);
    uint8_t data[3] = {};
    EXPECT_EQ(context.ControlTransfer(0xC0, 0x5066, 0x0012, data, 3, false), 0);
    transport->status = -7;
    EXPECT_EQ(context.ControlTransfer(0xC1, 0x0039, 0x0000, data, 1, true), -7);

    ASSERT_EQ(transport->calls.size(), 2u);
    EXPECT_EQ(transport->calls[0].request, 0xC0);
    EXPECT_EQ(transport->calls[0].index, 0x0012);
    EXPECT_EQ(transport->calls[0].value, 0x5066);
    EXPECT_EQ(transport->calls[0].length, 3);
    EXPECT_TRUE(transport->calls[0].hostToDevice);
    EXPECT_EQ(transport->calls[1].request, 0xC1);
    EXPECT_FALSE(transport->calls[1].hostToDevice);
}

TEST(KX200_ChipContextTest, ControlTransferRefusesMoreThanOneTransferCanCarry)
{
    auto transport = std::make_shared<RecordingTransport>();
    KX200_ChipContext context(transport);
    std::vector<uint8_t> data(0x10000);
    EXPECT_LT(context.ControlTransfer(0xC0, 0, 0, data.data(), 0x10000, false), 0);
    EXPECT_TRUE(transport->calls.empty());
}

TEST(KX200_ChipContextTest, InterruptOperationsForwardAndStartWaitsTenMilliseconds)
{
    DelayRecorder delays;
    auto transport = std::make_shared<RecordingTransport>();
    KX200_ChipContext context(transport);
    transport->armed = true;
    transport->pending = true;
    transport->threadAnswer = false;

    context.StartInterruptRead();
    context.StopInterruptRead();
    EXPECT_TRUE(context.IsInterruptReadArmed());
    EXPECT_TRUE(context.IsInterruptReadPending());
    EXPECT_FALSE(context.StartInterruptThread());
    EXPECT_FALSE(context.StopInterruptThread());

    EXPECT_EQ(transport->log,
              (std::vector<std::string>{"start read", "stop read", "start thread", "stop thread"}));
    ASSERT_EQ(delays.sleeps.size(), 1u);
    EXPECT_EQ(delays.sleeps[0].first, KX200_DelayTesting::SleepKind::Nanoseconds);
    EXPECT_EQ(delays.sleeps[0].second, 10'000'000);
    EXPECT_EQ(context.NotifyStreamStart(), 0);
    EXPECT_EQ(context.NotifyStreamIdle(), 0);
}

TEST(KX200_ChipContextTest, ContextKeepsItsTransportAlive)
{
    auto transport = std::make_shared<RecordingTransport>();
    std::weak_ptr<RecordingTransport> weak = transport;
    {
        KX200_ChipContext context(std::move(transport));
        EXPECT_FALSE(weak.expired());
    }
    EXPECT_TRUE(weak.expired());
}

// A firmware image that is no regular file of a sensible size is neither
// waited on nor read: it is told, and the update is refused.
TEST(KX200_ChipContextTest, AnImageThatIsNotARegularFileOfASensibleSizeIsToldAndRefused)
{
    CTestTemporaryFolder folder("kx200-image");
    KX200_ChipContext context(std::make_shared<RecordingTransport>());
    for (const CTestUnreadableFile& file : CTestUnreadableFiles()) {
        const std::string path = folder.Path(file.name);
        file.make(path);
        NSLogTestingCapture log;
        // The outcome goes out as a posted status; the call itself answers true.
        EXPECT_TRUE(context.UpdateFirmwareFromFile(path)) << file.name;
        EXPECT_EQ(log.messages(), std::vector<std::string>{"Could not read the firmware image " + path + ": " + file.why});
    }
}

TEST(KX200_DelayTest, ChoosesTheSleepByLength)
{
    using Kind = KX200_DelayTesting::SleepKind;
    struct Case {
        int ms;
        Kind kind;
        int64_t amount;
    };
    const Case cases[] = {
        {0, Kind::Nanoseconds, 0},
        {1, Kind::Nanoseconds, 1'000'000},
        {100, Kind::Nanoseconds, 100'000'000},
        {101, Kind::Microseconds, 101'000},
        {1000, Kind::Microseconds, 1'000'000},
    };
    for (const Case& c : cases) {
        DelayRecorder delays;
        KX200_DelayMs(c.ms);
        ASSERT_EQ(delays.sleeps.size(), 1u) << c.ms;
        EXPECT_EQ(delays.sleeps[0].first, c.kind) << c.ms;
        EXPECT_EQ(delays.sleeps[0].second, c.amount) << c.ms;
    }
}

TEST(KX200_IsBoardListedTest, ListsTheCodecBoards)
{
    struct Case {
        uint16_t vendor;
        uint16_t product;
        bool listed;
    };
    const Case cases[] = {
        {kKTAVMakerUSBVendorID, 79, true},
        {kKTAVMakerUSBVendorID, 94, true},
        {kKTAVMakerUSBVendorID, 116, true},
        {kKTAVMakerUSBVendorID, 118, true},
        {kKTAVMakerUSBVendorID, 117, false},
        {kKTAVMakerUSBVendorID, 62773, false},
        {4452, 62773, true},
        {4452, 1333, true},
        {4452, 5429, true},
        {4452, 62774, false},
        {0x1234, 118, false},
        {0x1234, 62773, false},
    };
    for (const Case& c : cases) {
        KX200_BoardIdentity identity;
        identity.vendorID = c.vendor;
        identity.productID = c.product;
        EXPECT_EQ(KX200_IsBoardListed(identity), c.listed) << c.vendor << "/" << c.product;
    }
}

} // namespace
