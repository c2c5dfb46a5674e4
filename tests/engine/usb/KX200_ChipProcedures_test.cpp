// The chip procedures, both chip versions and the board's own rules, on the
// simulated board profiles.

#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/usb/SorrelRTBoard.h"
#include "engine/usb/SorrelRTUSBInterface.h"
#include "engine/usb/chip/KX200_ChipBringUp.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_ChipPolling.h"
#include "engine/usb/chip/KX200_ChipServiceHelpers.h"
#include "engine/usb/chip/KX200_ChipSetup.h"
#include "engine/usb/chip/KX200_Implv1thru3.h"
#include "engine/usb/chip/KX200_Implv4.h"
#include "engine/usb/chip/KX200_IsBoardListed.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"
#include "engine/usb/chip/testing/KX200_DelayTesting.h"
#include "platform/iokit/IOUSBSimulatedSorrelBoard.h"
#include "platform/iokit/IOUSBSimulatedSorrelFabric.h"

#include "tests/support/SorrelNullTransport.h"
#include "SimulatedSorrelPipes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

using Kind = IOUSBSimulatedSorrelBoardKind;
using Commands = std::vector<std::vector<uint8_t>>;

// A simulated board with the pipes and transport needed to reach it. The members depend on their
// order: the profile gives the pipes their IDs, and the fabric and the transport are built from
// the pipes. The transport gets raw pipe pointers, so a board or chip that uses it is declared
// after its BoardDevice and is destroyed first.
struct BoardDevice {
    explicit BoardDevice(Kind kind)
        : profile(IOUSBSimulatedSorrelBoard::Make(kind, kKTAVMakerUSBVendorID))
        , pipes(3, 1, profile.vendorID, profile.productID)
    {
        // The recorder belongs to no single device, and the destructor clears it. Keep one
        // BoardDevice alive at a time, or the first to go takes the recorder from the other.
        KX200_DelayTesting::SetRecorder([](KX200_DelayTesting::SleepKind, int64_t) {});
        profile.ApplyTo(fabric);
    }
    ~BoardDevice() { KX200_DelayTesting::SetRecorder({}); }

    // One-byte register writes to one bus address, as (reg, value), whether
    // sent as a register block, a raw write or through the window.
    std::vector<std::pair<uint8_t, uint8_t>> Writes(uint8_t address)
    {
        // The same write can take three shapes. Value 0x50 to register 7 at address 0x94 is value
        // 0x94, index 7, bytes {0x50} as a register block; value 0x5094, bytes {7, 0x50} as a raw
        // write; and value 0x5066, bytes {0x94, 7, 0x50} through the window. Transfers of other
        // lengths are left out.
        std::vector<std::pair<uint8_t, uint8_t>> writes;
        for (const auto& t : fabric.GetTransfers()) {
            if (t.request != 0xC0 || t.read)
                continue;
            // The byte count is part of the test: with value 0x5066, two bytes are a raw write to
            // address 0x66 and three are a window write.
            if (t.value == address && t.bytes.size() == 1)
                writes.emplace_back(static_cast<uint8_t>(t.index), t.bytes[0]);
            else if (t.value == 0x5000 + address && t.bytes.size() == 2)
                writes.emplace_back(t.bytes[0], t.bytes[1]);
            else if (t.value == 0x5066 && t.bytes.size() == 3 && t.bytes[0] == address)
                writes.emplace_back(t.bytes[1], t.bytes[2]);
        }
        return writes;
    }

    IOUSBSimulatedSorrelBoard profile;
    SimulatedSorrelPipes pipes;
    IOUSBSimulatedSorrelFabric fabric{pipes.Pipes()};
    std::shared_ptr<SorrelRTUSBInterface> transport =
        std::make_shared<SorrelRTUSBInterface>(pipes.streaming.get(), pipes.interrupt.get());
};

TEST(SorrelRTBoard, IdentitySubstitutionAndChipChoice)
{
    const struct {
        Kind kind;
        uint16_t vendor, product;
        bool v4;
    } cases[] = {
        {Kind::Reference, kKX200RemappedVendorID, kKX200RemappedProductID, false},
        {Kind::Generation4, kKTAVMakerUSBVendorID, 118, true},
        {Kind::Codec1330, 4452, 1330, false},
    };
    for (const auto& c : cases) {
        BoardDevice device(c.kind);
        SorrelRTBoard board(device.transport);
        // The context and its identity exist from construction on; the board has not been started
        // here.
        const KX200_ChipContext* context = board.GetChipContext();
        // Fatal on failure, because the next lines read through the pointer.
        ASSERT_TRUE(context->identity);
        EXPECT_EQ(context->identity->vendorID, c.vendor);
        EXPECT_EQ(context->identity->productID, c.product);
    }
    // Another vendor's product 118 is generation 4 as well.
    auto chip = KX200_Chip::Create(std::make_shared<SorrelNullTransport>(), 0x1234, 118);
    // The cast tells which implementation was chosen: it gives null for the other class.
    EXPECT_NE(dynamic_cast<KX200_Implv4*>(chip->GetImpl()), nullptr);
    chip = KX200_Chip::Create(std::make_shared<SorrelNullTransport>(), kKTAVMakerUSBVendorID, 94);
    EXPECT_NE(dynamic_cast<KX200_Implv1thru3*>(chip->GetImpl()), nullptr);
}

TEST(SorrelRTBoard, UnknownProductFailsItsStartThroughTheState)
{
    BoardDevice device(Kind::Unknown);
    SorrelRTBoard board(device.transport);
    // Start answers 0 even though it fails, so a caller has to ask GetState.
    EXPECT_EQ(board.Start(), 0);
    EXPECT_EQ(board.GetState(), kSorrelRTBoardFailed);
    // Cleared so that the last check covers Stop alone: stopping a failed board sends nothing and
    // leaves it failed.
    device.fabric.ClearTransfers();
    EXPECT_EQ(board.Stop(), 0);
    EXPECT_EQ(board.GetState(), kSorrelRTBoardFailed);
    EXPECT_TRUE(device.fabric.GetTransfers().empty());
}

TEST(SorrelRTBoard, GainRegisterValues)
{
    // Two steps per decibel around 123: -6.0 gives 123 - 12 = 111. The top is held at 147, so 12.5
    // (148) and 12.0 agree. -51.5 gives 20, the lowest level here; -60.0 would give 3 and becomes
    // 0. Fractions are cut off: -0.7 gives 121.6 and so 121.
    const std::pair<float, int32_t> cases[] = {{12.5f, 147}, {12.0f, 147}, {0.0f, 123}, {-6.0f, 111},
                                               {-51.5f, 20}, {-60.0f, 0},  {-0.7f, 121}};
    for (const auto& [decibels, value] : cases)
        EXPECT_EQ(SorrelRTBoard::GainRegisterValue(decibels), value) << decibels;
}

TEST(SorrelRTBoard, SelectInputSkipsAnUnchangedHDMIChoice)
{
    BoardDevice device(Kind::Generation4);
    SorrelRTBoard board(device.transport);
    board.Start();
    // The second argument ends up in byte 0 of the audio block, as 1 for true and 0 for false.
    board.SelectInput(4, true);
    EXPECT_EQ(device.fabric.Generation4AudioBlock()[0], 1);
    device.fabric.ClearTransfers();
    board.SelectInput(4, true);
    EXPECT_TRUE(device.fabric.GetTransfers().empty());

    // The same index with the other flag counts as a change and is sent.
    board.SelectInput(4, false);
    EXPECT_EQ(device.fabric.Generation4AudioBlock()[0], 0);
    EXPECT_EQ(board.GetState(), kSorrelRTBoardReady);
    // Both variables start with values other than the expected ones, so the call has to fill them
    // in.
    int32_t index = 0;
    bool line = true;
    board.GetInputSelection(&index, &line);
    EXPECT_EQ(index, 4);
    EXPECT_FALSE(line);
}

TEST(SorrelRTBoard, ColourRangeSettings)
{
    BoardDevice device(Kind::Generation4);
    SorrelRTBoard board(device.transport);
    device.fabric.SetReceiverInput(IOUSBSimulatedReceiverInput{});
    device.fabric.SetGeneration4FullRange(true);
    // The expected bytes alternate 1, 0, 1, so from the second case on a setting that was not sent
    // would leave the previous byte and fail.
    const std::pair<int64_t, uint8_t> cases[] = {{0, 1}, {257, 0}, {34, 1}};
    for (const auto& [setting, byte0] : cases) {
        board.SetColorRange(setting);
        EXPECT_EQ(device.fabric.Generation4PictureBlock()[0], byte0) << setting;
    }
    // Another setting still asks the input's range but sends nothing more.
    device.fabric.ClearTransfers();
    board.SetColorRange(5);
    size_t writes = 0;
    // A picture write is recognised here as an outgoing transfer of nine bytes.
    for (const auto& t : device.fabric.GetTransfers())
        writes += !t.read && t.bytes.size() == 9;
    EXPECT_EQ(writes, 0u);
    // What remains in the log is the question about the input's range.
    EXPECT_FALSE(device.fabric.GetTransfers().empty());
}

TEST(SorrelRTBoard, SignalLEDPatterns)
{
    BoardDevice device(Kind::Generation4);
    SorrelRTBoard board(device.transport);
    board.Start();
    IOUSBSimulatedReceiverInput input;
    // The steps build on each other: each is judged against the signal the board saw in the step
    // before, so their order cannot be changed.
    const struct {
        int32_t width, lines, framePeriod;
        bool present;
        Commands sent;
    } steps[] = {
        {1920, 1080, 2083, true, {{7}, {6, 3}}}, // found
        {1920, 1080, 2086, true, {}},            // 59.94 after 60: below 1.0 apart
        {1280, 720, 2083, true, {{7}, {6, 4}}},  // changed
        {0, 0, 0, false, {{7}, {6, 2}}},         // lost
        {0, 0, 0, false, {}},
    };
    for (const auto& step : steps) {
        // Emptied per step, so an empty expected list means that this step sent no LED command.
        device.fabric.ledCommands.clear();
        if (step.present) {
            input.activeWidth = step.width;
            input.activeLines = step.lines;
            input.framePeriodCount = step.framePeriod;
            device.fabric.SetReceiverInput(input);
        } else {
            device.fabric.RemoveReceiverInput();
        }
        // The LED commands are sent from within this call; no separate polling is needed.
        board.GetSignalInfo();
        EXPECT_EQ(device.fabric.ledCommands, step.sent) << step.width;
    }
}

TEST(KX200_Implv4, StatusAudioRateAndQuietOperations)
{
    BoardDevice device(Kind::Generation4);
    KX200_Implv4 chip(device.transport, kKTAVMakerUSBVendorID, 118);
    EXPECT_EQ(chip.Open(), 0);
    EXPECT_EQ(device.fabric.Generation4CaptureState(), 1);

    IOUSBSimulatedReceiverInput input;
    input.activeWidth = 1920;
    // The 540 lines are one field: this chip reports the full height, 1080, with the interlaced
    // flag set. The older chips' signal word keeps the field's height instead.
    input.activeLines = 540;
    input.framePeriodCount = 2086;
    device.fabric.SetReceiverInput(input);
    KX200_SignalInfo info = chip.GetSignalInfo();
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 1080);
    EXPECT_EQ(info.interlaced, 1);
    EXPECT_DOUBLE_EQ(info.frameRate, 60 * 1000.0 / 1001.0);

    // Index 8 gives the same 48000 as index 0.
    const std::pair<uint8_t, int32_t> rates[] = {{1, 32000}, {0, 48000}, {8, 48000}, {7, 192000}};
    for (const auto& [index, rate] : rates) {
        device.fabric.SetGeneration4AudioIndex(index);
        EXPECT_EQ(chip.GetAudioSampleRate(), rate) << int(index);
    }

    chip.SetColorRange(1);
    EXPECT_EQ(device.fabric.Generation4PictureBlock()[0], 1);
    // Here 2 gives byte 0, as opposed to KX200_Implv1thru3, where any non-zero flag selects full
    // range.
    chip.SetColorRange(2);
    EXPECT_EQ(device.fabric.Generation4PictureBlock()[0], 0);
    chip.SetBrightness(0x90);
    chip.SetHue(0x33);
    // Brightness sits in byte 1 and hue in byte 4 of the picture block, with the value sent
    // unchanged.
    EXPECT_EQ(device.fabric.Generation4PictureBlock()[1], 0x90);
    EXPECT_EQ(device.fabric.Generation4PictureBlock()[4], 0x33);

    device.fabric.ClearTransfers();
    // This chip answers a receiver register read with 0 and sends nothing.
    EXPECT_EQ(chip.ReadReceiverRegister(2, 0x4A), 0);
    EXPECT_TRUE(device.fabric.GetTransfers().empty());

    // The one-command services send the same bytes.
    const uint8_t audio[4] = {1, 2, 3, 4};
    EXPECT_EQ(chip.WriteAudioBlock(audio), 0);
    EXPECT_EQ(device.fabric.Generation4AudioBlock(), (std::array<uint8_t, 4>{1, 2, 3, 4}));
    // Starts as zeros, so the 0x90 found below must have been read from the device, where
    // SetBrightness put it.
    uint8_t picture[8] = {};
    EXPECT_EQ(chip.ReadPictureBlock(picture), 0);
    EXPECT_EQ(picture[1], 0x90);
    // The argument is the opposite of the capture state: 1 turns capture off and 0 turns it on.
    chip.SendCaptureInverted(1);
    EXPECT_EQ(device.fabric.Generation4CaptureState(), 0);
    // Capture is on again after this, so the check after Close sees a real change to 0.
    chip.SendCaptureInverted(0);
    EXPECT_EQ(device.fabric.Generation4CaptureState(), 1);

    device.fabric.RemoveReceiverInput();
    info = chip.GetSignalInfo();
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.frameRate, 0.0);
    chip.Close();
    EXPECT_EQ(device.fabric.Generation4CaptureState(), 0);
}

TEST(KX200_Implv1thru3, InputMapAndRestartCounting)
{
    BoardDevice device(Kind::Codec1330);
    KX200_Implv1thru3 chip(device.transport, 4452, 1330);
    KX200_ChipContext& context = *chip.GetContext();
    // The input numbers do not follow the chip's types, and 9, which the chip has no type for,
    // falls to type 0 like input 3.
    const std::pair<int32_t, int32_t> inputs[] = {{0, 5}, {1, 6}, {2, 2}, {3, 0}, {4, 4}, {5, 3}, {6, 1}, {9, 0}};
    for (const auto& [input, type] : inputs) {
        // Selecting works before Open; the second argument is kept as the analog audio flag.
        EXPECT_EQ(chip.SelectInput(input, 1), 0);
        EXPECT_EQ(context.inputType, type) << input;
        EXPECT_EQ(context.analogAudioFlag, 1);
    }

    EXPECT_EQ(chip.Open(), 0);
    // Open itself counts as the first start.
    EXPECT_EQ(context.streamingStartCount, 1);
    device.fabric.ClearTransfers();
    // A start while streaming only raises the count, and the matching stop lowers it from 2 to 1.
    // Neither sends a transfer, as the log below shows.
    KX200_StartStreaming(context, -1);
    EXPECT_EQ(context.streamingStartCount, 2);
    KX200_StopStreaming(context);
    EXPECT_EQ(context.streamingStartCount, 1);
    EXPECT_TRUE(device.fabric.GetTransfers().empty());

    // After Close the polling stays off: the receiver's last state is kept.
    chip.Close();
    // Close brings the count from 1 to 0.
    EXPECT_EQ(context.streamingStartCount, 0);
    context.receiver->width = 1280;
    context.receiver->height = 720;
    // The signal word holds the width in the high 16 bits and the height in the low 16: 1280 by
    // 720 is 0x050002D0. The values are planted by hand, so a fresh reading of the receiver would
    // replace them.
    context.signalWord = 1280u << 16 | 720;
    device.fabric.ClearTransfers();
    const KX200_SignalInfo info = chip.GetSignalInfo();
    EXPECT_EQ(info.width, 1280);
    EXPECT_TRUE(device.fabric.GetTransfers().empty());
}

TEST(KX200_ChipProcedures, CodecGain)
{
    BoardDevice device(Kind::Codec1329);
    KX200_Implv1thru3 chip(device.transport, 4452, 1329);
    KX200_ChipContext& context = *chip.GetContext();
    // Values are held to 20..147. The low end is sent as the value plus 5, so 10 becomes 20 and
    // gives 25, or 0x19; 0 gives the same level with bit 7 set, 0x99. From 123 on it is the value
    // minus 123: 147 gives 24, or 0x18, and 200 is held to that too.
    const std::pair<int32_t, uint8_t> cases[] = {{0, 0x99}, {147, 0x18}, {200, 0x18}, {10, 0x19}, {123, 0x00}};
    for (const auto& [value, sent] : cases) {
        device.fabric.ClearTransfers();
        KX200_SetCodecGain(context, value);
        // The same byte goes to both registers, 0x0E first, and no other codec write may appear.
        EXPECT_EQ(device.Writes(kKX200Codec), (std::vector<std::pair<uint8_t, uint8_t>>{{0x0E, sent}, {0x0F, sent}}))
            << value;
    }
    // Gain changes reach the codec only while streaming.
    device.fabric.ClearTransfers();
    // The chip has not been opened, so the gain is only stored in the context.
    chip.SetAudioGain(147);
    EXPECT_TRUE(device.Writes(kKX200Codec).empty());
    EXPECT_EQ(context.audioGain, 147);
}

TEST(KX200_ChipProcedures, ScriptLoadsAfterSixSteadyPasses)
{
    BoardDevice device(Kind::Reference);
    IOUSBSimulatedReceiverInput input;
    input.framePeriodCount = 2083;
    device.fabric.SetReceiverInput(input);
    SorrelRTBoard board(device.transport);
    board.Start();
    KX200_ChipContext& context = *board.GetChipContext();
    int passes = 0;
    // The limit of 20 ends the loop if the script is never loaded; the check on the number of
    // passes then fails.
    while (!device.fabric.IsScriptLoaded() && passes < 20) {
        KX200_PollChip(context);
        ++passes;
        // Passes that do not see the signal yet are taken out of the count, so that it starts with
        // the first one that does.
        if (context.signalPresent == 0)
            passes = 0;
    }
    // Six passes read the signal the same (the first that sees it and five
    // more); the seventh, before it polls, loads the script.
    EXPECT_EQ(passes, 7);
    EXPECT_TRUE(context.IsInterruptReadArmed());
    // The read is still armed at this point, so it is ended before the board and its pipes are
    // destroyed.
    context.StopInterruptRead();
}

TEST(KX200_ChipProcedures, WatchdogRestartsTheControllerAfterThreeMissedBeats)
{
    BoardDevice device(Kind::Codec1330);
    SorrelRTBoard board(device.transport);
    board.Start();
    KX200_ChipContext& context = *board.GetChipContext();
    // With 0x00 in this register a pass counts as a missed beat; the 0x54 written further down
    // counts as a beat.
    device.fabric.SetRegister(kKX200SystemRegisters, 0xF0, 0x00);
    for (int i = 0; i < 2; ++i)
        KX200_PollChip(context);
    EXPECT_EQ(context.watchdogCount, 2);
    device.fabric.ClearTransfers();
    KX200_PollChip(context);
    // The third miss triggers the restart within the same pass, which also puts the count back to
    // 0.
    EXPECT_EQ(context.watchdogCount, 0);
    // The restart speaks to the system controller through the window.
    bool controller = false;
    // A window transfer names its target in the first byte. Masking the lowest bit accepts both
    // 0xAA and 0xAB.
    for (const auto& t : device.fabric.GetTransfers())
        controller |= !t.read && t.request == 0xC0 && t.value == 0x5066 && !t.bytes.empty() &&
                      (t.bytes[0] & ~1) == 0xAA;
    EXPECT_TRUE(controller);

    device.fabric.SetRegister(kKX200SystemRegisters, 0xF0, 0x54);
    // Two passes with the beat present leave the count at 0, where two missed ones gave 2.
    KX200_PollChip(context);
    KX200_PollChip(context);
    EXPECT_EQ(context.watchdogCount, 0);
}

TEST(KX200_ChipProcedures, SDInputSetUpPictureAndUndetectedStandard)
{
    BoardDevice device(Kind::Codec1329);
    KX200_Implv1thru3 chip(device.transport, 4452, 1329);
    KX200_ChipContext& context = *chip.GetContext();
    chip.SelectInput(0, 0); // type 5
    // Set before Open, since this product cannot detect the standard and the bring-up works from
    // the value it finds.
    context.rateFamily = kKX200StandardPALB;
    ASSERT_EQ(chip.Open(), 0);

    // Product 1329 has no standard detection: the standard's format is reported.
    EXPECT_EQ(context.receiver->sdDecoderFlag, 0);
    // 288 is the height of one field of a 576-line picture, which is why the interlaced flag goes
    // with it.
    EXPECT_EQ(context.signalWord, 720u << 16 | 288);
    EXPECT_EQ(context.signalRate, 50);
    EXPECT_EQ(context.interlaced, 1);
    const auto sd = device.Writes(kKX200SDDecoder);
    // Checked first, because the lines below read the front and go on from a position inside the
    // list.
    ASSERT_GE(sd.size(), 22u);
    EXPECT_EQ(sd.front(), (std::pair<uint8_t, uint8_t>{0x06, 0x0E}));
    // The decoder's table ends with 0x06 = 0x80, then the input's mode set.
    const auto last = std::find(sd.begin(), sd.end(), std::pair<uint8_t, uint8_t>{0x06, 0x80});
    ASSERT_NE(last, sd.end());
    // Checked by position: the two mode writes must follow the end of the table directly.
    EXPECT_EQ(*(last + 1), (std::pair<uint8_t, uint8_t>{0x02, 0x40}));
    EXPECT_EQ(*(last + 2), (std::pair<uint8_t, uint8_t>{0x06, 0x42}));
    // Selection value 1 for PAL-B, and the codec's 1329 value for SD inputs.
    EXPECT_NE(std::find(sd.begin(), sd.end(), std::pair<uint8_t, uint8_t>{0x1C, 1}), sd.end());
    const auto codec = device.Writes(kKX200Codec);
    EXPECT_NE(std::find(codec.begin(), codec.end(), std::pair<uint8_t, uint8_t>{0x07, 0x50}), codec.end());

    device.fabric.ClearTransfers();
    // A single picture change rewrites all six registers in the order 0x10, 0x11, 0x13, 0x14,
    // 0x15, 0x12. The second group therefore repeats the brightness value 129, and only register
    // 0x15 differs, 0x80 for hue 0.
    chip.SetBrightness(10);
    chip.SetHue(0);
    const auto picture = device.Writes(kKX200SDDecoder);
    const std::vector<std::pair<uint8_t, uint8_t>> expected = {
        {0x10, 129}, {0x11, 0x79}, {0x13, 0x80}, {0x14, 0x80}, {0x15, 0x00}, {0x12, 0x52},
        {0x10, 129}, {0x11, 0x79}, {0x13, 0x80}, {0x14, 0x80}, {0x15, 0x80}, {0x12, 0x52},
    };
    EXPECT_EQ(picture, expected);
}

TEST(KX200_ChipProcedures, StartWaitsForTheReceiversStartBits)
{
    BoardDevice device(Kind::Reference);
    SorrelRTBoard board(device.transport);
    // Set before Start, so that the bring-up finds bits 0 and 2 raised and has to deal with them.
    device.fabric.SetReceiverRegister(2, 0x0E, 0x05);
    board.Start();
    // The bits are written back once; they then read clear.
    const auto writes = device.Writes(kKX200Receiver);
    // Exactly one such write: a second one would mean that the bits were not seen as cleared.
    EXPECT_EQ(std::count(writes.begin(), writes.end(), std::pair<uint8_t, uint8_t>{0x0E, 0x05}), 1);
    EXPECT_EQ(device.fabric.GetReceiverRegister(2, 0x0E) & 0x07, 0);
    EXPECT_EQ(board.GetState(), kSorrelRTBoardReady);
    // Back at 0, the mark shows that the access bracket opened during the start was closed again.
    EXPECT_EQ(board.GetChipContext()->hostAccessMark, 0);
}

TEST(KX200_Implv1thru3, ColourRangeAndTheInputsAnnouncedRange)
{
    BoardDevice device(Kind::Reference);
    KX200_Implv1thru3 chip(device.transport, kKX200RemappedVendorID, kKX200RemappedProductID);
    KX200_ChipContext& context = *chip.GetContext();
    // An announcement in 0x4A decides when there is one; the colour space in 0x48 counts only when
    // 0x4A announces nothing.
    const struct {
        uint8_t r4A, r48;
        bool full;
    } cases[] = {
        {0x08, 0x00, true},  // announced full
        {0x04, 0x00, false}, // announced limited
        {0x00, 0x00, true},  // no announcement, RGB
        {0x00, 0x40, false}, // no announcement, YCbCr
    };
    for (const auto& c : cases) {
        // Both registers are written for each case, so nothing is left over from the case before.
        device.fabric.SetReceiverRegister(2, 0x4A, c.r4A);
        device.fabric.SetReceiverRegister(2, 0x48, c.r48);
        EXPECT_EQ(chip.IsInputFullRange(), c.full) << int(c.r4A) << " " << int(c.r48);
    }
    // Any non-zero flag selects full range; the bracket is closed after.
    const std::pair<int32_t, uint32_t> flags[] = {{2, 0x80000111u}, {0, 0x80000000u}, {1, 0x80000111u}};
    // The flag 0 stands between the two non-zero ones, so the word has to change at each step.
    for (const auto& [flag, word] : flags) {
        chip.SetColorRange(flag);
        EXPECT_EQ(context.colourRange, word) << flag;
        EXPECT_EQ(context.hostAccessMark, 0);
    }
}

TEST(KX200_ChipProcedures, AlternateIdentityStatusFromSystemRegisterZero)
{
    BoardDevice device(Kind::AltIdentity);
    SorrelRTBoard board(device.transport);
    board.Start();
    // Fatal, because polling a board that did not start would say nothing about the status.
    ASSERT_EQ(board.GetState(), kSorrelRTBoardReady);
    KX200_ChipContext& context = *board.GetChipContext();
    // Three bits are moved one by one: 0x10 becomes 1, 0x04 becomes 2 and 0x08 becomes 4. All
    // three together, 0x1C, give 1 + 2 + 4 = 7.
    const std::pair<uint8_t, int32_t> cases[] = {{0x10, 1}, {0x04, 2}, {0x08, 4}, {0x1C, 7}, {0x00, 0}};
    for (const auto& [value, status] : cases) {
        device.fabric.SetRegister(kKX200SystemRegisters, 0x00, value);
        KX200_PollChip(context);
        EXPECT_EQ(context.altIdentityStatus, status) << int(value);
    }
}

TEST(KX200_ChipProcedures, SerialDecoderModes)
{
    BoardDevice device(Kind::Serial1328);
    KX200_Implv1thru3 chip(device.transport, 4452, 1328);
    KX200_ChipContext& context = *chip.GetContext();
    // The chip is never opened in this test, so the capability and the input type that a bring-up
    // and a selection would leave are set by hand.
    context.receiver->capabilityFlags = kKX200CapSerialRequest;
    context.inputType = 4;
    // With 0x2B00 in register 6, register 31 decides the rate and not the reported width: 1280
    // gives 30 and 1920 gives 60, both as 1920 by 1080. In the second row 0x4000 lies above the
    // low 14 bits, so 1920 remains. The interlaced rows report the height of one field, 540 or
    // 240.
    const struct {
        uint16_t r6, r31, r34;
        int32_t width, height, rate, standard;
        uint8_t interlaced;
    } cases[] = {
        {0x2B00, 1280, 0, 1920, 1080, 30, 1, 0},
        {0x2B00, 1920 | 0x4000, 0, 1920, 1080, 60, 1, 0}, // the low 14 bits of register 31
        {0x1100, 0, 0, 1920, 540, 48, 16, 1},
        {0x2D00, 1920, 0, 1920, 1080, 50, 16, 0},
        {0x1600, 0, 0x2000, 720, 240, 60, 1, 1},
    };
    for (const auto& c : cases) {
        // All three registers are set for each row, zeros included, so that an earlier row cannot
        // influence a later one.
        device.fabric.serialRegisters[6] = c.r6;
        device.fabric.serialRegisters[31] = c.r31;
        device.fabric.serialRegisters[34] = c.r34;
        KX200_PollSerialDecoder(context);
        EXPECT_EQ(context.signalWord, static_cast<uint32_t>(c.width) << 16 | static_cast<uint32_t>(c.height));
        EXPECT_EQ(context.signalRate, c.rate) << std::hex << c.r6;
        EXPECT_EQ(context.rateFamily, c.standard) << std::hex << c.r6;
        EXPECT_EQ(context.interlaced, c.interlaced) << std::hex << c.r6;
    }
    // A value that matches no format clears the signal left by the last row.
    device.fabric.serialRegisters[6] = 0x3F00;
    KX200_PollSerialDecoder(context);
    EXPECT_EQ(context.signalWord, 0u);
    EXPECT_EQ(context.signalPresent, 0);
}

TEST(KX200_ChipProcedures, SDDecoderStandardFromIndex)
{
    BoardDevice device(Kind::Codec1330);
    KX200_Implv1thru3 chip(device.transport, 4452, 1330);
    KX200_ChipContext& context = *chip.GetContext();
    context.inputType = 5;
    // Turns on the standard detection, which the test with product 1329 finds off.
    context.receiver->sdDecoderFlag = 1;
    // 0x48 here makes the decoder report a signal; the 0x00 written near the end takes it away.
    device.fabric.SetRegister(kKX200SDDecoder, 0x01, 0x48);
    device.fabric.SetRegister(kKX200SDDecoder, 0x1C, 0x10);
    KX200_PollSDDecoder(context);
    EXPECT_EQ(context.rateFamily, kKX200StandardPALB);
    EXPECT_EQ(context.signalWord, 720u << 16 | 288);
    EXPECT_EQ(context.signalRate, 50);
    EXPECT_EQ(context.signalPresent, 1);

    // The upper half of register 0x1C tells the standard: 0x10 is read as PAL-B with 288 lines per
    // field, 0xF0 as NTSC-M with 240.
    device.fabric.SetRegister(kKX200SDDecoder, 0x1C, 0xF0);
    KX200_PollSDDecoder(context);
    EXPECT_EQ(context.rateFamily, kKX200StandardNTSCM);
    EXPECT_EQ(context.signalWord, 720u << 16 | 240);

    device.fabric.SetRegister(kKX200SDDecoder, 0x01, 0x00);
    // Register 0x1C still holds 0xF0, yet word and presence are cleared: without a signal the
    // standard is not used.
    KX200_PollSDDecoder(context);
    EXPECT_EQ(context.signalPresent, 0);
    EXPECT_EQ(context.signalWord, 0u);
}

TEST(KX200_ChipProcedures, BringUpRequestsPerBoard)
{
    // The sets are compared for equality, so an extra capability fails the test just as a missing
    // one does.
    const struct {
        Kind kind;
        uint8_t capabilities;
    } cases[] = {
        {Kind::Serial1328, kKX200CapSerialRequest | kKX200CapScriptConverted | kKX200CapScript | kKX200CapTiming},
        {Kind::Serial1328Bitbang, kKX200CapScriptConverted | kKX200CapScript | kKX200CapTiming},
        {Kind::Reference, kKX200CapScript | kKX200CapTiming},
    };
    for (const auto& c : cases) {
        BoardDevice device(c.kind);
        SorrelRTBoard board(device.transport);
        board.Start();
        EXPECT_EQ(board.GetState(), kSorrelRTBoardReady);
        EXPECT_EQ(board.GetChipContext()->receiver->capabilityFlags, c.capabilities) << int(c.kind);
    }
    // The device takes the configuration block only with its markers.
    {
        BoardDevice device(Kind::Reference);
        SorrelRTBoard board(device.transport);
        KX200_ChipContext& context = *board.GetChipContext();
        EXPECT_TRUE(KX200_SendConfigurationBlock(context));
        uint8_t block[10] = {};
        // Builds a block the device would take, so that the change on the next line is the only
        // reason for the refusal.
        KX200_BuildConfigurationBlock(block, 0xC0, 0);
        // One flipped bit in the last byte is enough to spoil the marker.
        block[9] ^= 1;
        // A refused transfer returns a negative result.
        EXPECT_LT(context.ControlTransfer(kKX200RequestConfiguration, 0, 0, block, sizeof block, false), 0);
    }
    // A board whose script requests stall keeps those bits clear.
    BoardDevice device(Kind::Codec1329);
    // Set before Start, because the bring-up tries the requests and sets the capabilities from the
    // answers.
    device.fabric.stalledRequests = {0xC5, 0xC6};
    SorrelRTBoard board(device.transport);
    board.Start();
    EXPECT_EQ(board.GetChipContext()->receiver->capabilityFlags, kKX200CapTiming);
}

} // namespace

namespace {

TEST(KX200_ChipProcedures, BoardTestsReadTheProductsLowTwelveBits)
{
    // The identity lists the product before the vendor. Only the low twelve bits of the product
    // count: 0x1000 | 79 is treated as 79 and 0x3000 | 1330 as 1330. The codec rows use other
    // vendors on purpose, since the codec test does not look at the vendor, and 1329 differs from
    // 1330 in having no transmitter.
    const struct {
        const char* name;
        KX200_BoardIdentity identity;
        bool controller, transmitter, codec, reference;
    } cases[] = {
        {"remapped reference", {0, 0, kKX200RemappedProductID, kKX200RemappedVendorID}, true, true, false, true},
        {"maker 79", {0, 0, 79, kKTAVMakerUSBVendorID}, true, true, false, true},
        {"maker 79 in the high bits", {0, 0, 0x1000 | 79, kKTAVMakerUSBVendorID}, true, true, false, true},
        {"codec 1330 of any vendor", {0, 0, 0x3000 | 1330, 1482}, true, true, true, false},
        {"codec 1329", {0, 0, 1329, 0x1234}, true, false, true, false},
        {"serial 1328", {0, 0, 1328, kKX200RemappedVendorID}, false, false, false, false},
        {"generation 4", {0, 0, 118, kKTAVMakerUSBVendorID}, false, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KX200_HasSystemController(c.identity), c.controller) << c.name;
        EXPECT_EQ(KX200_HasTransmitter(c.identity), c.transmitter) << c.name;
        EXPECT_EQ(KX200_IsCodecBoard(c.identity), c.codec) << c.name;
        EXPECT_EQ(KX200_IsReferenceIdentity(c.identity), c.reference) << c.name;
    }
}

TEST(KX200_ChipProcedures, RepeatCounterStopsAfterThreeRepeats)
{
    // Element 0 is the current value, element 3 the value last seen and element 4 the number of
    // repeats.
    uint32_t record[5] = {7, 0, 0, 0, 0};
    // The first call sees 7 as new, the next three count repeats 1 to 3 and still answer 1, and
    // from the fifth call on the answer is 0.
    const int32_t expected[] = {1, 1, 1, 1, 0, 0};
    for (int32_t answer : expected)
        EXPECT_EQ(KX200_CountRepeat(record, 1), answer);
    EXPECT_EQ(record[3], 7u);
    // The count stays at 3 although the value came back five times after the first call.
    EXPECT_EQ(record[4], 3u);
    // A zero current value is never a repeat; a new value starts over.
    record[0] = 0;
    // The answer stays 1 for as long as the value is zero, so a zero can be passed on without
    // limit.
    EXPECT_EQ(KX200_CountRepeat(record, 0), 1);
    EXPECT_EQ(KX200_CountRepeat(record, 0), 1);
    EXPECT_EQ(record[2], 0u);
    record[0] = 8;
    EXPECT_EQ(KX200_CountRepeat(record, 1), 1);
    EXPECT_EQ(record[3], 8u);
    // The new value 8 is remembered and its repeats are counted from 0 again.
    EXPECT_EQ(record[4], 0u);
}

} // namespace
