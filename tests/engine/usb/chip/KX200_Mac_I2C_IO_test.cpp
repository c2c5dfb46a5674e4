#include "engine/usb/chip/KX200_Mac_I2C_IO.h"

#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/testing/KX200_DelayTesting.h"
#include "platform/iokit/SorrelSystemControllerValues.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <vector>

namespace {

// Answers raw window reads from a small EDID memory and scripted controller
// answers; records every transfer.
class WindowTransport : public KX200_Transport {
public:
    struct Transfer {
        uint16_t value;
        bool read;
        std::vector<uint8_t> bytes;
        bool operator==(const Transfer&) const = default;
    };

    int32_t ControlTransfer(uint8_t, uint16_t, uint16_t value, uint8_t* data, uint16_t length, bool hostToDevice,
                            uint32_t*) override
    {
        Transfer t{value, !hostToDevice, {}};
        if (hostToDevice) {
            t.bytes.assign(data, data + length);
            if (value == 0x5066 && length >= 3 && t.bytes[0] == 0xA1)
                latched = std::vector<uint8_t>(edid.begin() + t.bytes[2], edid.begin() + t.bytes[2] + t.bytes[1]);
            else if (value == 0x5066 && length == 10 && t.bytes[0] == 0xA0) {
                std::copy(t.bytes.begin() + 2, t.bytes.end(), edid.begin() + t.bytes[1]);
                failReads = failReads || failReadsAfterBlockWrite;
            }
            else if (value == 0x5066 && length >= 4 && t.bytes[0] == 0xAB)
                latched = NextControllerAnswer();
        } else {
            std::vector<uint8_t> out = latched;
            out.resize(length, 0);
            std::copy(out.begin(), out.end(), data);
            t.bytes = out;
        }
        log.push_back(t);
        return failReads && !hostToDevice ? -1 : 0;
    }
    void StopInterruptRead() override {}
    void StartInterruptRead() override {}
    bool IsInterruptReadPending() override { return false; }
    bool IsInterruptReadArmed() override { return false; }
    bool StartInterruptThread() override { return true; }
    bool StopInterruptThread() override { return true; }

    std::vector<uint8_t> NextControllerAnswer()
    {
        if (controllerAnswers.empty())
            return {0, 0, 0};
        std::vector<uint8_t> answer = controllerAnswers.front();
        controllerAnswers.pop_front();
        return answer;
    }

    std::array<uint8_t, 256> edid{};
    std::vector<uint8_t> latched;
    std::deque<std::vector<uint8_t>> controllerAnswers;
    std::vector<Transfer> log;
    bool failReads = false;
    // The memory goes silent once a block has been written.
    bool failReadsAfterBlockWrite = false;
};

class MacI2CTest : public ::testing::Test {
protected:
    MacI2CTest()
    {
        KX200_DelayTesting::SetRecorder([this](KX200_DelayTesting::SleepKind, int64_t) { ++sleeps; });
        context.identity = &identity;
    }
    ~MacI2CTest() override { KX200_DelayTesting::SetRecorder({}); }

    std::vector<uint8_t> Command(uint8_t command)
    {
        return {0xAA, kSorrelControllerPrefix[0], kSorrelControllerPrefix[1], command};
    }

    std::shared_ptr<WindowTransport> transport = std::make_shared<WindowTransport>();
    KX200_ChipContext context{transport};
    KX200_BoardIdentity identity{0, 0, 94, kKTAVMakerUSBVendorID};
    int sleeps = 0;
};

TEST_F(MacI2CTest, WriteEDIDMemorySendsOnlyTheAccessCommandsWhenTheDataIsThere)
{
    std::array<uint8_t, 256> data;
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    transport->edid = data;
    KX200_Mac_I2C_IO io(&context);
    EXPECT_TRUE(io.WriteEDIDMemory(data.data()));
    std::vector<std::vector<uint8_t>> writes;
    for (const auto& t : transport->log)
        if (!t.read && t.bytes[0] != 0xA1)
            writes.push_back(t.bytes);
    EXPECT_EQ(writes, (std::vector<std::vector<uint8_t>>{Command(0x66), Command(0x77)}));
}

TEST_F(MacI2CTest, WriteEDIDMemoryWritesAndVerifiesTheBlocksThatDiffer)
{
    std::array<uint8_t, 256> data{};
    data[17] = 0x42;
    data[250] = 0x43;
    KX200_Mac_I2C_IO io(&context);
    EXPECT_TRUE(io.WriteEDIDMemory(data.data()));
    EXPECT_EQ(transport->edid, data);
    int blockWrites = 0;
    for (const auto& t : transport->log)
        blockWrites += !t.read && t.bytes.size() == 10;
    EXPECT_EQ(blockWrites, 2);

    std::array<uint8_t, 256> back{};
    EXPECT_TRUE(io.ReadEDIDMemory(back.data()));
    EXPECT_EQ(back, data);
}

TEST_F(MacI2CTest, WriteEDIDMemoryFailsWhenAWrittenBlockCannotBeReadBack)
{
    // The memory holds other bytes where the new EDID has a zero block; the
    // read-back after the write fails, so the block is still the one first
    // read and the write must not count as done.
    transport->edid.fill(0xFF);
    transport->failReadsAfterBlockWrite = true;
    const std::array<uint8_t, 256> data{};
    KX200_Mac_I2C_IO io(&context);
    EXPECT_FALSE(io.WriteEDIDMemory(data.data()));
}

TEST_F(MacI2CTest, WindowLimitsAreCheckedBeforeAnyTraffic)
{
    KX200_Mac_I2C_IO io(&context);
    uint8_t buffer[65];
    std::vector<uint8_t> bytes(31, 1);
    EXPECT_EQ(io.Transfer(0x55, 1, bytes.data(), 65, buffer), 0);
    EXPECT_EQ(io.Transfer(0x55, 30, bytes.data(), 1, buffer), 0);
    EXPECT_EQ(io.Transfer(0x55, 31, bytes.data(), 0, nullptr), 0);
    EXPECT_TRUE(transport->log.empty());
    EXPECT_EQ(io.Transfer(0x55, 29, bytes.data(), 64, buffer), 1);
    EXPECT_EQ(io.Transfer(0x55, 30, bytes.data(), 0, nullptr), 1);
}

TEST_F(MacI2CTest, GenerationFourReachesItsControllerDirectlyAndAlwaysReportsZero)
{
    identity.productID = 118;
    KX200_Mac_I2C_IO io(&context);
    ASSERT_TRUE(io.IsGeneration4());
    transport->failReads = true;
    const uint8_t command = 0x04;
    uint8_t status[12];
    EXPECT_EQ(io.Transfer(0x32, 1, &command, 12, status), 0);
    ASSERT_EQ(transport->log.size(), 2u);
    EXPECT_EQ(transport->log[0], (WindowTransport::Transfer{0x5064, false, {0x04}}));
    EXPECT_EQ(transport->log[1].value, 0x5064);
    EXPECT_TRUE(transport->log[1].read);
    // Nothing waits on a generation-4 device.
    io.WaitForController();
    EXPECT_EQ(transport->log.size(), 2u);
}

TEST_F(MacI2CTest, WaitForControllerRepeatsWhileTheControllerWaits)
{
    const std::vector<uint8_t> waiting = {kSorrelControllerPresent[0], kSorrelControllerPresent[1],
                                          kSorrelControllerWaiting};
    const std::vector<uint8_t> accepted = {kSorrelControllerPresent[0], kSorrelControllerPresent[1],
                                           kSorrelControllerAccepted};
    transport->controllerAnswers = {waiting, waiting, accepted};
    KX200_Mac_I2C_IO io(&context);
    io.WaitForController();
    int queries = 0;
    int lowPin = 0;
    for (const auto& t : transport->log) {
        queries += !t.read && t.bytes.size() == 5 && t.bytes[0] == 0xAB;
        lowPin += t.value == 0x4000 + 52;
    }
    EXPECT_EQ(queries, 3);
    EXPECT_EQ(lowPin, 2);

    // However long the controller waits, it is asked again until it answers
    // otherwise.
    transport->log.clear();
    transport->controllerAnswers.assign(1000, waiting);
    io.WaitForController();
    queries = 0;
    for (const auto& t : transport->log)
        queries += !t.read && t.bytes.size() == 5 && t.bytes[0] == 0xAB;
    EXPECT_EQ(queries, 1001);
}

TEST_F(MacI2CTest, TheContextMakesItsI2CObjectOnFirstUse)
{
    EXPECT_EQ(context.i2c, nullptr);
    KX200_Mac_I2C_IO& first = context.EnsureI2C();
    EXPECT_EQ(&context.EnsureI2C(), &first);
}

} // namespace
