/*
 * Runs the chip's register, EDID, firmware and controller code against a simulated board and
 * checks the returned values as well as the registers and transfers the fabric recorded. A call
 * goes from the context through the transport to the simulated pipes, where the fabric answers it.
 * The context's windowFlag decides which form a register access takes on the bus, and the board
 * identity, read through a pointer, selects the generation. The fabric's log grows until a test
 * clears it, so an exact comparison later in a test needs a clear first.
 */
#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/usb/SorrelRTUSBInterface.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_ControllerLink.h"
#include "engine/usb/chip/KX200_Mac_I2C_IO.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"
#include "engine/usb/chip/Mac_Firmware.h"
#include "engine/usb/chip/testing/KX200_DelayTesting.h"
#include "platform/iokit/IOUSBSimulatedSorrelFabric.h"
#include "platform/iokit/SorrelSystemControllerValues.h"

#include "SimulatedSorrelPipes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The chip code over the real transport and the simulated board's fabric.
class SimulatedFabricTest : public ::testing::Test {
protected:
    SimulatedFabricTest()
    {
        // An empty recorder swallows the delays, so the chip code's waits take no real time. It is
        // set through a static call and would outlast the fixture, which is why the destructor
        // takes it out.
        KX200_DelayTesting::SetRecorder([](KX200_DelayTesting::SleepKind, int64_t) {});
        context.identity = &identity;
    }
    ~SimulatedFabricTest() override { KX200_DelayTesting::SetRecorder({}); }

    using T = IOUSBSimulatedSorrelFabric::Transfer;

    // Declared first because the fabric and the transport are both initialised from it. The
    // transport gets raw interface pointers, which the pipes own.
    SimulatedSorrelPipes pipes;
    IOUSBSimulatedSorrelFabric fabric{pipes.Pipes()};
    std::shared_ptr<SorrelRTUSBInterface> transport =
        std::make_shared<SorrelRTUSBInterface>(pipes.streaming.get(), pipes.interrupt.get());
    KX200_ChipContext context{transport};
    KX200_BoardIdentity identity{0, 0, 94, kKTAVMakerUSBVendorID};
};

TEST_F(SimulatedFabricTest, AWindowRegisterWriteIsOneRawWriteToTheWindow)
{
    const uint8_t bytes[3] = {0x11, 0x22, 0x33};
    context.windowFlag = 1;
    ASSERT_TRUE(KX200_WriteRegister(context, 0x94, 0x07, bytes, 3));
    // With the window on, the bus address is fixed at 0x5066 and the payload starts with device
    // 0x94 and register 0x07. The data then fills registers 0x07 to 0x09, so 0x22 lands in 0x08.
    EXPECT_EQ(fabric.GetTransfers(), (std::vector<T>{{0xC0, 0x5066, 0, false, {0x94, 0x07, 0x11, 0x22, 0x33}}}));
    EXPECT_EQ(fabric.GetRegister(0x94, 0x08), 0x22);

    fabric.ClearTransfers();
    context.windowFlag = 0;
    ASSERT_TRUE(KX200_WriteRegister(context, 0x94, 0x10, bytes, 3));
    // With the window off, device and register travel as the transfer's value and index, and the
    // payload is the data alone. The third byte ends up at 0x10 + 2 = 0x12.
    EXPECT_EQ(fabric.GetTransfers(), (std::vector<T>{{0xC0, 0x94, 0x10, false, {0x11, 0x22, 0x33}}}));
    EXPECT_EQ(KX200_ReadRegister8(context, 0x94, 0x12), 0x33);
}

TEST_F(SimulatedFabricTest, BankedReadsSelectTheBankAndFailuresReadAsThePartSays)
{
    fabric.SetReceiverRegister(2, 0x4A, 0x77);
    for (int window : {0, 1}) {
        context.windowFlag = window;
        EXPECT_EQ(KX200_ReadRxReg(context, 2, 0x4A), 0x77) << window;
        // Register 0 of device 0x9C holds the selected bank, whichever way the access travels.
        EXPECT_EQ(fabric.GetRegister(0x9C, 0), 2);
    }
    // The log's size is the index of the next transfer. Failing that one, the bank selection,
    // gives 0; failing the one after it, the read itself, gives 255. Callers therefore see two
    // different failure values.
    fabric.failAt = {fabric.GetTransfers().size()};
    EXPECT_EQ(KX200_ReadRxReg(context, 2, 0x4A), 0);
    fabric.failAt = {fabric.GetTransfers().size() + 1};
    EXPECT_EQ(KX200_ReadRxReg(context, 2, 0x4A), 255);
}

TEST_F(SimulatedFabricTest, EDIDMemoryAlreadyHoldingTheDataSeesOnlyOpenAndClose)
{
    std::array<uint8_t, 256> data;
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(255 - i);
    fabric.edid = data;
    KX200_Mac_I2C_IO& io = context.EnsureI2C();
    EXPECT_TRUE(io.WriteEDIDMemory(data.data()));
    EXPECT_EQ(fabric.GetEDIDAccessCommands(), (std::vector<uint8_t>{0x66, 0x77}));
    // A block write shows in the log as a ten-byte transfer that is not a read, so none may appear
    // while the memory already matches.
    for (const T& t : fabric.GetTransfers())
        ASSERT_FALSE(!t.read && t.bytes.size() == 10) << "a block was written";

    // One differing byte, 155 turned into 100, must be enough to make the second call write.
    data[100] ^= 0xFF;
    EXPECT_TRUE(io.WriteEDIDMemory(data.data()));
    EXPECT_EQ(fabric.edid, data);
}

TEST_F(SimulatedFabricTest, WaitForControllerEndsOnceTheControllerStopsWaiting)
{
    // However long the controller keeps saying it waits, the wait goes on.
    for (int waiting : {3, 250}) {
        fabric.ClearTransfers();
        fabric.SetWaitingAnswers(waiting);
        context.EnsureI2C().WaitForController();
        int queries = 0;
        // A query is recognised by its length of five, its first byte 0xAB and its last byte 0x57.
        // Three waiting answers make four queries, since the one that ends the wait counts too.
        for (const T& t : fabric.GetTransfers())
            queries += !t.read && t.bytes.size() == 5 && t.bytes[0] == 0xAB && t.bytes[4] == 0x57;
        EXPECT_EQ(queries, waiting + 1) << waiting;
    }
}

TEST_F(SimulatedFabricTest, GenerationFourPowerUpWaitsForPin0x39)
{
    // The context points at this identity, so the change reaches it without setting the pointer
    // again. It is made before the I2C object is built.
    identity.productID = 118;
    KX200_Mac_I2C_IO io(&context);
    EXPECT_EQ(KX200_GetGPIO(context, 0x39), 0);
    io.PowerUpV4();
    EXPECT_EQ(KX200_GetGPIO(context, 0x39), 1);
    const std::vector<T> transfers = fabric.GetTransfers();
    // The log still holds the pin read made before the power-up, so the checks start at index 1.
    // In the last two values the low byte is the pin: 0x39 is 57, the one waited for, and 0x34 is
    // 52.
    ASSERT_GE(transfers.size(), 5u);
    EXPECT_EQ(transfers[1].request, 0xC2);
    EXPECT_EQ(transfers[2].request, 0xC7);
    EXPECT_EQ(transfers[3].value, 0xC039);
    EXPECT_EQ(transfers[4].value, 0x4134);
    EXPECT_EQ(context.receiver->capabilityFlags & kKX200CapTiming, kKX200CapTiming);
}

TEST_F(SimulatedFabricTest, AWindowReadOfMoreThan64BytesFailsWithoutBusTraffic)
{
    uint8_t buffer[65];
    const uint8_t reg = 0;
    // 65 is one byte over the limit. The empty log shows that the length is refused before even
    // the register byte is sent.
    EXPECT_EQ(context.EnsureI2C().Transfer(0x4C, 1, &reg, 65, buffer), 0);
    EXPECT_TRUE(fabric.GetTransfers().empty());
}

TEST_F(SimulatedFabricTest, AControlTransferLongerThanASetupPacketCarriesFailsUnsent)
{
    // Cut to 16 bits, 0x10000 bytes would go out as an empty transfer that
    // succeeds, though none of them were moved.
    std::vector<uint8_t> data(0x10000, 0x5A);
    // The length field of a setup packet ends at 0xFFFF, so this is the smallest length that has
    // to be refused, in either direction.
    for (bool read : {false, true})
        EXPECT_LT(context.ControlTransfer(0xC0, 0x98, 0, data.data(), 0x10000, read), 0) << read;
    EXPECT_TRUE(fabric.GetTransfers().empty());
}

TEST_F(SimulatedFabricTest, TheFirstEDIDReadMakesTheI2CAndFirmwareObjects)
{
    EXPECT_EQ(context.i2c, nullptr);
    EXPECT_EQ(context.firmware, nullptr);
    std::array<uint8_t, 256> buffer{};
    // Differs from the zeroed buffer, so a read that moved nothing could not pass the comparison.
    fabric.edid[5] = 0x99;
    EXPECT_TRUE(context.ReadEDID(buffer.data()));
    EXPECT_EQ(buffer, fabric.edid);
    EXPECT_NE(context.i2c, nullptr);
    ASSERT_NE(context.firmware, nullptr);
    EXPECT_EQ(context.firmware->GetMode(), 2);

    fabric.SetVersion(1, 2, 3);
    // The second and third parts take two digits each and the first has no leading zero: 1, 02,
    // 03.
    EXPECT_EQ(context.GetFirmwareVersionText(), "10203");
    std::array<uint8_t, 256> data{};
    data[0] = 0x00;
    data[1] = 0xFF;
    EXPECT_TRUE(context.WriteEDID(data.data()));
    EXPECT_EQ(fabric.edid, data);
}

TEST_F(SimulatedFabricTest, SystemRegisterWordAndBitForms)
{
    ASSERT_TRUE(KX200_WriteSysRegWord(context, 0x44332211));
    // The word's lowest byte goes to register 0 and its highest to register 17, so the four bytes
    // do not sit in consecutive registers.
    EXPECT_EQ(fabric.GetRegister(0x98, 0), 0x11);
    EXPECT_EQ(fabric.GetRegister(0x98, 17), 0x44);
    EXPECT_EQ(KX200_ReadSysRegWord(context), 0x44332211u);

    // Bit 2 of registers 1 and 17 (bit 3 of the control set): set in 1, cleared in 17.
    fabric.SetRegister(0x98, 1, 0x00);
    fabric.SetRegister(0x98, 17, 0xFF);
    // The low part, 0x8 | 2, is 10: bit 2 of the second byte, register 1. The opposite starting
    // values make both effects visible: 0x00 becomes 0x04 and 0xFF becomes 0xFB.
    ASSERT_TRUE(KX200_SetSysRegBit(context, 0x0100 | 0x8 | 2));
    EXPECT_EQ(fabric.GetRegister(0x98, 1), 0x04);
    EXPECT_EQ(fabric.GetRegister(0x98, 17), 0xFB);

    // The memory window and request 0xC3 stall on this board; failed reads give all ones.
    uint8_t byte = 0;
    EXPECT_FALSE(KX200_ReadMemory(context, 0x12345678, &byte, 1));
    // The 32-bit address is split, with its low half in the value and its high half in the index.
    EXPECT_EQ(fabric.GetTransfers().back().value, 0x5678);
    EXPECT_EQ(fabric.GetTransfers().back().index, 0x1234);
    EXPECT_EQ(KX200_ReadRequestC3(context, 6), 0xFFFF);
    fabric.stalledRequests = {0xC0, 0xC2};
    EXPECT_EQ(KX200_ReadRequestC0Byte(context, 0x98, 1), 255);
    EXPECT_EQ(KX200_ReadDecoderReg(context, 1), 255);
    EXPECT_EQ(KX200_ReadModeByte(context), 255);
}

TEST_F(SimulatedFabricTest, GenerationFourSystemRegisterProgrammeAndTheConfigurationBlock)
{
    identity.productID = 118;
    fabric.SetRegister(0x98, 0x3B, 7);
    KX200_Mac_I2C_IO io(&context);
    io.SetupSystemRegistersV4();
    std::vector<std::pair<uint8_t, uint8_t>> writes;
    // Keeps only direct writes to device 0x98, where the index is the register. The sequence is
    // compared in order, repeats included; for instance 0x20 goes from 5 to 0x15 and back, which
    // raises and lowers bit 4.
    for (const T& t : fabric.GetTransfers())
        if (!t.read && t.value == 0x98)
            writes.emplace_back(static_cast<uint8_t>(t.index), t.bytes[0]);
    EXPECT_EQ(writes, (std::vector<std::pair<uint8_t, uint8_t>>{{0x3B, 2}, {0x20, 5}, {0x00, 0}, {0x10, 0xFE},
                                                                {0x01, 3}, {0x11, 0xFC}, {0x01, 3}, {0x11, 0xFC},
                                                                {0x01, 2}, {0x11, 0xFC}, {0x20, 0x15}, {0x20, 5},
                                                                {0x20, 5}}));

    fabric.ClearTransfers();
    ASSERT_TRUE(KX200_SendConfigurationBlock(context));
    const std::vector<T> sent = fabric.GetTransfers();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request, 0xEC);
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{kKX200ConfigurationMarker[0], kKX200ConfigurationMarker[1], 0, 0, 0,
                                                   0xC0, 0, 0x00, 0, kKX200ConfigurationEndMarker}));
}

TEST_F(SimulatedFabricTest, ControllerStartLearnsWhetherTheWindowCanBeUsed)
{
    struct Case {
        const char* name;
        IOUSBSimulatedSorrelFabric::ControllerMode mode;
        int busy;
        int32_t windowFlag;
        int32_t version;
    };
    using Mode = IOUSBSimulatedSorrelFabric::ControllerMode;
    const Case cases[] = {
        {"present", Mode::Present, 0, 1, 0x010203},
        {"busy three times", Mode::Present, 3, 1, 0x010203},
        {"busy 200 times", Mode::Present, 200, 0, 0},
        {"silent", Mode::Silent, 0, 0, 0},
    };
    for (const Case& c : cases) {
        fabric.SetControllerMode(c.mode);
        fabric.SetBusyAnswers(c.busy);
        fabric.SetVersion(1, 2, 3);
        context.controllerVersion = 0;
        // Both fields are reset so that nothing carries over from the case before. Starting from 1
        // means a controller that never answers has to have the flag cleared.
        context.windowFlag = 1;
        // The start returns 0 even when the controller stays silent or busy too long. Only
        // windowFlag and controllerVersion tell the cases apart; version 1, 2, 3 is packed as
        // 0x010203.
        EXPECT_EQ(Controller_Start(context), 0) << c.name;
        EXPECT_EQ(context.windowFlag, c.windowFlag) << c.name;
        EXPECT_EQ(context.controllerVersion, c.version) << c.name;
        // Pin 57 reads 1 once pin 52 was driven high.
        EXPECT_EQ(KX200_GetGPIO(context, 0x39), 1) << c.name;
        EXPECT_EQ(fabric.GetReceiverRegister(0, 7), 0xA5) << c.name;
    }
    // The last case left the controller silent, so stopping has to work without an answer from it.
    EXPECT_TRUE(Controller_Stop(context));
    EXPECT_EQ(KX200_GetGPIO(context, 0x39), 0);
}

TEST_F(SimulatedFabricTest, RestartControllerSucceedsOnceTheControllerGoesQuiet)
{
    // A controller that keeps answering the status command: three tries, failure.
    EXPECT_FALSE(context.RestartController());
    int statusQueries = 0;
    for (const T& t : fabric.GetTransfers())
        statusQueries += !t.read && t.bytes.size() == 5 && t.bytes[0] == 0xAB && t.bytes[4] == 0x60;
    EXPECT_EQ(statusQueries, 3);
    EXPECT_EQ(context.hostAccessMark, 0);
    // The set-up ran: register 0x20 = 5, 0x10 = 0xFE on this board.
    EXPECT_EQ(fabric.GetRegister(0x98, 0x20), 5);
    EXPECT_EQ(fabric.GetRegister(0x98, 0x10), 0xFE);

    // Silence is what counts as success here, so the same call that just failed now returns true.
    fabric.SetControllerMode(IOUSBSimulatedSorrelFabric::ControllerMode::Silent);
    EXPECT_TRUE(context.RestartController());
}

} // namespace
