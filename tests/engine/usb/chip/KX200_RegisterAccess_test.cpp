#include "engine/usb/chip/KX200_RegisterAccess.h"

#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_ControllerLink.h"
#include "engine/usb/chip/KX200_RegisterScript.h"
#include "engine/usb/chip/testing/KX200_DelayTesting.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

// Records every transfer with its bytes; reads take scripted answers, and
// a transfer can be made to fail by its position.
class ScriptedTransport : public KX200_Transport {
public:
    struct Transfer {
        uint8_t request;
        uint16_t value;
        uint16_t index;
        bool read;
        std::vector<uint8_t> bytes;
        bool operator==(const Transfer&) const = default;
    };

    int32_t ControlTransfer(uint8_t request, uint16_t index, uint16_t value, uint8_t* data, uint16_t length,
                            bool hostToDevice, uint32_t* transferred) override
    {
        const size_t position = log.size();
        Transfer t{request, value, index, !hostToDevice, {}};
        if (hostToDevice && data)
            t.bytes.assign(data, data + length);
        if (!hostToDevice && data) {
            std::vector<uint8_t> answer = answers.empty() ? std::vector<uint8_t>(length, 0) : answers.front();
            if (!answers.empty())
                answers.pop_front();
            answer.resize(length, 0);
            std::copy(answer.begin(), answer.end(), data);
            t.bytes = answer;
        }
        log.push_back(t);
        if (transferred)
            *transferred = length;
        for (size_t f : failAt)
            if (f == position)
                return -536854449;
        return 0;
    }
    void StopInterruptRead() override { ++stops; }
    void StartInterruptRead() override { ++starts; }
    bool IsInterruptReadPending() override { return pending; }
    bool IsInterruptReadArmed() override { return armed; }
    bool StartInterruptThread() override { return true; }
    bool StopInterruptThread() override
    {
        ++threadStops;
        return true;
    }

    std::vector<Transfer> log;
    std::deque<std::vector<uint8_t>> answers;
    std::vector<size_t> failAt;
    bool armed = false;
    bool pending = false;
    int starts = 0;
    int stops = 0;
    int threadStops = 0;
};

using T = ScriptedTransport::Transfer;

class RegisterAccessTest : public ::testing::Test {
protected:
    RegisterAccessTest()
    {
        KX200_DelayTesting::SetRecorder([](KX200_DelayTesting::SleepKind, int64_t) {});
        context.identity = &identity;
    }
    ~RegisterAccessTest() override { KX200_DelayTesting::SetRecorder({}); }

    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
    KX200_ChipContext context{transport};
    KX200_BoardIdentity identity{0, 0, 118, kKTAVMakerUSBVendorID};
};

TEST_F(RegisterAccessTest, RegisterWritesGoThroughTheWindowOnlyWhileItsFlagIsSet)
{
    const uint8_t bytes[3] = {1, 2, 3};
    ASSERT_TRUE(KX200_WriteRegister(context, 0x94, 0x07, bytes, 3));
    context.windowFlag = 1;
    ASSERT_TRUE(KX200_WriteRegister(context, 0x94, 0x07, bytes, 3));
    EXPECT_EQ(transport->log, (std::vector<T>{{0xC0, 0x94, 0x07, false, {1, 2, 3}},
                                              {0xC0, 0x5066, 0, false, {0x94, 0x07, 1, 2, 3}}}));

    // More than 64 bytes through the window is refused before anything is sent.
    std::vector<uint8_t> big(65, 0);
    EXPECT_FALSE(KX200_WriteRegister(context, 0x94, 0, big.data(), 65));
    EXPECT_EQ(transport->log.size(), 2u);
}

TEST_F(RegisterAccessTest, WindowReadsWriteTargetCountAndRegisterThenReadTheWindow)
{
    context.windowFlag = 1;
    transport->answers = {{0x5A}};
    EXPECT_EQ(KX200_ReadRegister8(context, 0x9C, 5), 0x5A);
    EXPECT_EQ(transport->log, (std::vector<T>{{0xC0, 0x5066, 0, false, {0x9D, 1, 5}}, {0xC0, 0x5066, 0, true, {0x5A}}}));

    // Write-only window transfers to 0x88, 0x98 and 0x9C go straight to them.
    transport->log.clear();
    EXPECT_TRUE(KX200_WriteSysReg(context, 0x20, 0x75));
    EXPECT_EQ(transport->log, (std::vector<T>{{0xC0, 0x5098, 0, false, {0x20, 0x75}}}));
}

TEST_F(RegisterAccessTest, BankedReceiverAccessSelectsTheBankFirst)
{
    transport->answers = {{0x33}};
    EXPECT_EQ(KX200_ReadRxReg(context, 2, 0x4A), 0x33);
    EXPECT_EQ(transport->log, (std::vector<T>{{0xC0, 0x9C, 0, false, {2}}, {0xC0, 0x9C, 0x4A, true, {0x33}}}));

    struct Case {
        size_t failAt;
        uint8_t read;
        bool write;
    };
    // A failed bank write reads as 0, a failed read as 255; a write fails with either.
    for (const Case c : {Case{0, 0, false}, Case{1, 255, false}}) {
        transport->log.clear();
        transport->failAt = {c.failAt};
        EXPECT_EQ(KX200_ReadRxReg(context, 2, 0x4A), c.read) << c.failAt;
        transport->log.clear();
        EXPECT_EQ(KX200_WriteRxReg(context, 2, 0x4A, 9), c.write) << c.failAt;
    }
}

TEST_F(RegisterAccessTest, FailedReadsGiveAllOnes)
{
    transport->failAt = {0, 1, 2};
    bool ok = true;
    EXPECT_EQ(KX200_ReadRegister8(context, 0x98, 1, &ok), 255);
    EXPECT_FALSE(ok);
    EXPECT_EQ(KX200_ReadTxReg(context, 3), 255);
    EXPECT_EQ(KX200_GetGPIO(context, 0x39), 255);
}

TEST_F(RegisterAccessTest, ControllerTransferLimitsAndFraming)
{
    uint8_t buffer[64];
    std::vector<uint8_t> data(69, 1);
    EXPECT_FALSE(Controller_Transfer(context, 0xAA, 69, data.data(), 0, nullptr));
    EXPECT_FALSE(Controller_Transfer(context, 0xAA, 1, data.data(), 65, buffer));
    EXPECT_TRUE(transport->log.empty());

    const uint8_t query[3] = {0x10, 0x20, 0x57};
    transport->answers = {{7, 8, 9}};
    uint32_t remaining = 99;
    EXPECT_TRUE(Controller_Transfer(context, 0xAA, 3, query, 3, buffer, &remaining));
    EXPECT_EQ(remaining, 0u);
    EXPECT_EQ(transport->log,
              (std::vector<T>{{0xC0, 0x5066, 0, false, {0xAB, 3, 0x10, 0x20, 0x57}}, {0xC0, 0x5066, 0, true, {7, 8, 9}}}));
}

TEST_F(RegisterAccessTest, SerialBusUsesTheRequestWhenAnsweredAndBitBangsOtherwise)
{
    // Not a 1328 board: nothing is sent.
    EXPECT_EQ(KX200_SerialRead(context, 6, 10), 0xFFFF);
    EXPECT_FALSE(KX200_SerialWrite(context, 6, 1, 10));
    EXPECT_TRUE(transport->log.empty());

    identity.productID = 1328;
    context.receiver->capabilityFlags = kKX200CapSerialRequest;
    transport->answers = {{0x34, 0x12}};
    EXPECT_EQ(KX200_SerialRead(context, 0x200, 10), 0x1234);
    EXPECT_EQ(transport->log, (std::vector<T>{{0xC3, 0, 0x200, true, {0x34, 0x12}}}));

    // The request fails: that one access is bit-banged.
    transport->log.clear();
    transport->failAt = {0};
    EXPECT_TRUE(KX200_SerialWrite(context, 0x1006, 0xA5A5, 10));
    std::vector<uint16_t> words;
    for (size_t i = 1; i < transport->log.size(); ++i)
        words.push_back(transport->log[i].value);
    std::vector<uint16_t> expected = {0x33, 0x132, 0x32};
    auto shift = [&](uint16_t word) {
        for (int bit = 15; bit >= 0; --bit)
            expected.insert(expected.end(), {static_cast<uint16_t>(((word >> bit) & 1 ? 0x100 : 0) + 0x34), 0x133, 0x33});
    };
    shift(0x006);
    shift(0xA5A5);
    expected.insert(expected.end(), {0x33, 0x132});
    EXPECT_EQ(words, expected);
    EXPECT_EQ(context.receiver->capabilityFlags, kKX200CapSerialRequest);
}

TEST_F(RegisterAccessTest, BitBangedReadShiftsTheRegisterWithTheReadBitAndSamplesPin0x39)
{
    identity.productID = 1328;
    // Pin answers for the 16 data bits: 0xBEEF, bit 15 first.
    for (int bit = 15; bit >= 0; --bit)
        transport->answers.push_back({static_cast<uint8_t>((0xBEEF >> bit) & 1)});
    EXPECT_EQ(KX200_SerialRead(context, 0x31, 10), 0xBEEF);
    std::vector<uint16_t> data;
    for (const T& t : transport->log)
        if (!t.read && (t.value & 0xFF) == 0x34)
            data.push_back(t.value >> 8);
    ASSERT_EQ(data.size(), 16u);
    uint16_t sent = 0;
    for (uint16_t bit : data)
        sent = static_cast<uint16_t>(sent << 1 | bit);
    EXPECT_EQ(sent, 0x8031);
}

TEST_F(RegisterAccessTest, ConvertedScriptMovesTheBankAndKeepsOnlyDecoderEntries)
{
    context.receiver->capabilityFlags = kKX200CapScriptConverted;
    context.windowFlag = 1;
    const uint8_t entries[] = {0x55, 0x80, 0x3C, 0x00, 0x0E, 0x40, 0x80, 0x9A, 0x01, 0x40, 0xE9, 0x88};
    EXPECT_TRUE(KX200_SendRegisterScript(context, 1, 100, entries, sizeof entries));
    EXPECT_EQ(transport->log,
              (std::vector<T>{{0xC5, 100, 0x0102, false, {0x00, 0x55, 0x3C, 0x00, 0x01, 0x00, 0xE9, 0x00}}}));

    // First format: as built, index low byte the given kind.
    transport->log.clear();
    context.receiver->capabilityFlags = kKX200CapScript;
    EXPECT_TRUE(KX200_SendRegisterScript(context, 1, 100, entries, 4));
    EXPECT_EQ(transport->log, (std::vector<T>{{0xC6, 100, 0x0101, false, {0x55, 0x80, 0x3C, 0x00}}}));

    transport->log.clear();
    context.receiver->capabilityFlags = 0;
    EXPECT_FALSE(KX200_SendRegisterScript(context, 1, 100, entries, 4));
    EXPECT_TRUE(transport->log.empty());
}

TEST_F(RegisterAccessTest, ScriptListsFollowTheInputType)
{
    struct Case {
        int32_t inputType;
        uint16_t product;
        uint8_t txVariant;
        uint32_t bytes;
    };
    const Case cases[] = {
        {0, 118, 0, 40}, {1, 117, 0, 72}, {0, 117, 1, 76}, {2, 118, 0, 32}, {4, 118, 0, 8}, {5, 118, 0, 12}, {7, 118, 0, 0},
    };
    for (const Case& c : cases) {
        context.inputType = c.inputType;
        identity.productID = c.product;
        context.receiver->tx.chipVariant = c.txVariant;
        uint8_t entries[kKX200ScriptCapacity];
        EXPECT_EQ(KX200_BuildRegisterScript(context, entries, sizeof entries), c.bytes) << c.inputType << "/" << c.product;
    }
    // A list that does not fit is not taken.
    uint8_t small[16];
    context.inputType = 0;
    EXPECT_EQ(KX200_BuildRegisterScript(context, small, sizeof small), 0u);
}

TEST_F(RegisterAccessTest, RefreshFollowsTheInterruptReadState)
{
    context.receiver->capabilityFlags = kKX200CapScript;
    struct Case {
        bool stable;
        bool armed;
        bool pending;
        bool mark;
        int32_t result;
    };
    const Case cases[] = {
        {true, true, true, false, 8}, {true, true, false, false, 4}, {true, false, false, false, 9},
        {false, false, false, false, 0}, {false, true, false, false, 2}, {true, false, false, true, 0},
    };
    for (const Case& c : cases) {
        transport->armed = c.armed;
        transport->pending = c.pending;
        context.hostAccessMark = c.mark;
        EXPECT_EQ(KX200_RefreshRegisterScript(context, 100, c.stable), c.result)
            << c.stable << c.armed << c.pending << c.mark;
    }
    // Loading fails without a script format the device takes.
    context.hostAccessMark = 0;
    context.receiver->capabilityFlags = 0;
    transport->armed = false;
    EXPECT_EQ(KX200_RefreshRegisterScript(context, 100, true), 16);
}

TEST_F(RegisterAccessTest, HostAccessBracketStopsAndReloadsTheScriptWhileArmed)
{
    context.receiver->capabilityFlags = kKX200CapScript;
    transport->armed = true;
    KX200_BeginHostAccess(context);
    EXPECT_EQ(context.hostAccessMark, 1);
    KX200_EndHostAccess(context);
    EXPECT_EQ(context.hostAccessMark, 0);
    ASSERT_EQ(transport->log.size(), 2u);
    EXPECT_EQ(transport->log[0], (T{0xC6, 0, 0x0000, false, {}}));
    EXPECT_EQ(transport->log[1].request, 0xC6);
    EXPECT_EQ(transport->log[1].value, 100);
    EXPECT_EQ(transport->log[1].bytes.size(), 40u);
    // Ending without a begin does nothing.
    KX200_EndHostAccess(context);
    EXPECT_EQ(transport->log.size(), 2u);
}

TEST_F(RegisterAccessTest, RawTransfersWaitWhileThePauseFlagIsSet)
{
    int sleeps = 0;
    context.pauseFlag = 1;
    KX200_DelayTesting::SetRecorder([&](KX200_DelayTesting::SleepKind kind, int64_t amount) {
        EXPECT_EQ(kind, KX200_DelayTesting::SleepKind::Nanoseconds);
        EXPECT_EQ(amount, 1'000'000);
        // The transfer must not have gone out yet.
        EXPECT_TRUE(transport->log.empty());
        if (++sleeps == 3)
            context.pauseFlag = 0;
    });
    const uint8_t byte = 1;
    EXPECT_TRUE(KX200_WriteI2C(context, 0x66, &byte, 1));
    EXPECT_EQ(sleeps, 3);
    EXPECT_EQ(transport->log.size(), 1u);
}

} // namespace
