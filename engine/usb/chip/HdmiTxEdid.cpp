/*
 * Reads the display's EDID over the transmitter's DDC FIFO and condenses it into the record.
 * HdmiTx_ReadEdid clears the old summary, reads and checks the base block, then passes extension
 * blocks to HdmiTx_ParseCeaBlock until the HDMI vendor block turns up. Each transfer goes through
 * HdmiTx_ReadEdidBlock, which sets register 101 to 2 while it uses the DDC and back to 0 on
 * success and failure alike.
 */
#include "engine/usb/chip/HdmiTx.h"
#include "engine/usb/chip/HdmiTxState.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kHdmiOUI = 0x000C03;

uint8_t R(HdmiTxState& tx, uint8_t reg)
{
    return KX200_ReadTxReg(*tx.chipContext, reg);
}

void W(HdmiTxState& tx, uint8_t reg, int32_t value)
{
    KX200_WriteTxReg(*tx.chipContext, reg, static_cast<uint8_t>(value));
}

void ClearFifo(HdmiTxState& tx)
{
    W(tx, 16, 1);
    W(tx, 21, 9);
}

} // namespace

// Each poll sleeps first, so with a step of 2 ms a dead bus costs at least 400 ms per chunk.
bool HdmiTx_WaitDdc(HdmiTxState& tx, int stepMs)
{
    for (int poll = 0; poll < 200; ++poll) {
        KX200_DelayMs(stepMs);
        const uint8_t status = R(tx, 22);
        // Bit 7 ends the wait, but the error bits 3-5 still turn it into a failure when both are
        // set.
        if (status & 0x80)
            return !(status & 0x38);
        if (status & 0x38)
            return false;
    }
    return false;
}

void HdmiTx_AbortDdc(HdmiTxState& tx)
{
    const uint8_t control = R(tx, 4);
    const uint8_t reg32 = R(tx, 32);
    R(tx, 16);
    W(tx, 101, 2);
    W(tx, 32, reg32 & ~0x01);
    W(tx, 4, control | 0x01);
    W(tx, 16, 1);
    W(tx, 21, 0x0F);
    // The wait results are ignored so that the sequence reaches its end and register 101 returns
    // to 0.
    HdmiTx_WaitDdc(tx, 1);
    W(tx, 21, 0x0F);
    HdmiTx_WaitDdc(tx, 1);
    W(tx, 101, 0);
}

// The segment stays fixed and the offset wraps at 256, so a range must not cross the end of its
// segment. After a failure the buffer may be partly filled.
bool HdmiTx_ReadEdidBlock(HdmiTxState& tx, uint8_t segment, uint8_t offset, uint8_t* buffer, uint32_t count)
{
    if (R(tx, 6) & 0x04)
        HdmiTx_AbortDdc(tx);
    ClearFifo(tx);
    W(tx, 15, 0);
    for (uint32_t done = 0; done < count;) {
        const uint32_t chunk = std::min<uint32_t>(32, count - done);
        // Clearing before each chunk keeps leftover bytes of an earlier transfer out of the reads
        // below.
        ClearFifo(tx);
        W(tx, 101, 2);
        W(tx, 16, 1);
        W(tx, 17, 0xA0);
        W(tx, 18, static_cast<int32_t>((offset + done) & 0xFF));
        W(tx, 19, static_cast<int32_t>(chunk));
        W(tx, 20, segment);
        W(tx, 21, 3);
        if (!HdmiTx_WaitDdc(tx, 2)) {
            W(tx, 101, 0);
            return false;
        }
        for (uint32_t i = 0; i < chunk; ++i)
            buffer[done + i] = R(tx, 23);
        done += chunk;
    }
    W(tx, 101, 0);
    return true;
}

bool HdmiTx_IsValidBaseBlock(const uint8_t block[128], bool receiverSense)
{
    static constexpr uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    uint8_t sum = 0;
    for (int i = 0; i < 128; ++i)
        sum = static_cast<uint8_t>(sum + block[i]);
    return sum == 0 && std::memcmp(block, kHeader, sizeof kHeader) == 0 && ((block[20] & 0x80) || receiverSense);
}

bool HdmiTx_ParseCeaBlock(HdmiTxState& tx, const uint8_t block[128])
{
    if (block[0] != 2 || block[1] != 3)
        return false;
    // A data-block end past the block is cut to the block.
    const int end = std::min<int>(block[2], 127);
    tx.ceaFlags = block[3];
    if (block[3] & 0x40)
        tx.sinkHasBasicAudio = 1;
    // Reset per block, so the OUI describes the block parsed last.
    tx.ieeeOUI = 0;
    for (int i = 4; i < end;) {
        const int tag = block[i] >> 5;
        const int length = block[i] & 0x1F;
        if (tag == 1) {
            // The copy is bounded by the stated length, the bytes left in the block and the
            // record's array. The 5-bit length allows 10 descriptors at the most.
            const int room = (127 - i) / 3;
            const int capacity = static_cast<int>(sizeof tx.shortAudioDescriptors / 3);
            const int count = std::min({length / 3, room, capacity});
            tx.shortAudioDescriptorCount = static_cast<uint8_t>(count);
            tx.currentShortAudioDescriptor = 0;
            std::memcpy(tx.shortAudioDescriptors, block + i + 1, static_cast<size_t>(count) * 3);
            // Parsing goes on right after the last whole descriptor.
            i += 1 + count * 3;
            continue;
        }
        // Only OUIs whose low byte is 3 are taken, so another vendor's block does not overwrite
        // the HDMI one. Bytes 03 0C 00 combine to 0x000C03.
        if (tag == 3 && i + 3 < 128 && length >= 3 && block[i + 1] == 3) {
            tx.ieeeOUI = static_cast<uint32_t>(block[i + 1]) | static_cast<uint32_t>(block[i + 2]) << 8 |
                         static_cast<uint32_t>(block[i + 3]) << 16;
        }
        // The header byte is counted too, so even an empty data block moves the loop forward.
        i += 1 + length;
    }
    tx.edidValid = 1;
    return true;
}

bool HdmiTx_ReadEdid(HdmiTxState& tx)
{
    tx.edidValid = 0;
    // A new read describes the display now attached: nothing of an earlier
    // display's summary is kept.
    tx.hdmiVendorBlockSeen = 0;
    tx.ceaFlags = 0;
    tx.shortAudioDescriptorCount = 0;
    tx.currentShortAudioDescriptor = 0;
    tx.ieeeOUI = 0;
    uint8_t* base = tx.edidBlock;
    if (!HdmiTx_ReadEdidBlock(tx, 0, 0, base, 128) || !HdmiTx_IsValidBaseBlock(base, (R(tx, 14) & 0x20) != 0))
        return false;
    const int extensions = std::min<int>(base[126], 4);
    bool result = true;
    bool vendorSeen = false;
    for (int number = 1; number <= extensions; ++number) {
        uint8_t block[128];
        // A segment holds two blocks: block 3 is at segment 1, offset 128.
        result = HdmiTx_ReadEdidBlock(tx, static_cast<uint8_t>(number / 2), static_cast<uint8_t>((number * 128) & 0xFF),
                                      block, 128);
        // Once the vendor block is found, later blocks are still read but not parsed, which keeps
        // its summary. The return value reflects the last block read.
        if (!result || vendorSeen)
            continue;
        if (HdmiTx_ParseCeaBlock(tx, block)) {
            vendorSeen = tx.ieeeOUI == kHdmiOUI;
            tx.hdmiVendorBlockSeen = vendorSeen ? 1 : 0;
        }
    }
    return result;
}
