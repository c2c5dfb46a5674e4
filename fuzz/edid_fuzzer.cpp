// Serves arbitrary bytes as a display's EDID through a transmitter whose
// DDC FIFO answers from them, and reads them with the transmitter's EDID
// reader: damaged base and extension blocks, lying extension counts,
// data-block lengths and checksums. Each 128-byte block also goes to the
// CEA parser and the base-block check directly. Byte 0: bit 0 repairs the
// base block's header and checksum (so the extension path is reached), bit
// 1 the receiver sense, bit 2 makes DDC reads fail from chunk byte 1 on.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/usb/chip/HdmiTx.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/testing/KX200_DelayTesting.h"

namespace {

constexpr uint16_t kTransmitter = 0x9A;

class DdcTransport : public KX200_Transport {
public:
    DdcTransport(std::vector<uint8_t> edid, bool sense, int failFrom)
        : mEdid(std::move(edid)), mFailFrom(failFrom)
    {
        mRegisters[14] = sense ? 0x60 : 0x40;
    }

    int32_t ControlTransfer(uint8_t, uint16_t index, uint16_t value, uint8_t* data, uint16_t length,
                            bool hostToDevice, uint32_t* transferred) override
    {
        if (transferred)
            *transferred = length;
        if (value != kTransmitter || !data)
            return 0;
        for (uint16_t i = 0; i < length; ++i) {
            const auto reg = static_cast<uint8_t>(index + i);
            if (hostToDevice)
                Write(reg, data[i]);
            else
                data[i] = Read(reg);
        }
        return 0;
    }
    void StopInterruptRead() override {}
    void StartInterruptRead() override {}
    bool IsInterruptReadPending() override { return false; }
    bool IsInterruptReadArmed() override { return false; }
    bool StartInterruptThread() override { return true; }
    bool StopInterruptThread() override { return true; }

private:
    void Write(uint8_t reg, uint8_t value)
    {
        mRegisters[reg] = value;
        if (reg != 21)
            return;
        if (value == 9 || value == 10) {
            mFifo.clear();
            mFifoAt = 0;
        } else if (value == 3) {
            const size_t start = size_t(mRegisters[20]) * 256 + mRegisters[18];
            const size_t length = mRegisters[19];
            const bool fail = mFailFrom >= 0 && mChunks++ >= mFailFrom;
            if (fail || start + length > mEdid.size()) {
                mRegisters[22] = 0x88;
                return;
            }
            mFifo.assign(mEdid.begin() + static_cast<std::ptrdiff_t>(start),
                         mEdid.begin() + static_cast<std::ptrdiff_t>(start + length));
            mFifoAt = 0;
            mRegisters[22] = 0x80;
        } else if (value == 0x0F) {
            mRegisters[22] = 0x80;
        }
    }
    uint8_t Read(uint8_t reg)
    {
        if (reg == 23)
            return mFifoAt < mFifo.size() ? mFifo[mFifoAt++] : 0;
        return mRegisters[reg];
    }

    std::vector<uint8_t> mEdid;
    int mFailFrom;
    int mChunks = 0;
    uint8_t mRegisters[256] = {};
    std::vector<uint8_t> mFifo;
    size_t mFifoAt = 0;
};

void CheckSummary(const HdmiTxState& tx)
{
    if (tx.shortAudioDescriptorCount > sizeof tx.shortAudioDescriptors / 3 || tx.edidValid > 1 ||
        tx.hdmiVendorBlockSeen > 1)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    KX200_DelayTesting::SetRecorder([](KX200_DelayTesting::SleepKind, int64_t) {});
    const uint8_t flags = data[0];
    std::vector<uint8_t> edid(data + 2, data + std::min<size_t>(size, 2 + 5 * 128));
    if ((flags & 0x01) && edid.size() >= 128) {
        static constexpr uint8_t kHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
        std::memcpy(edid.data(), kHeader, sizeof kHeader);
        uint8_t sum = 0;
        for (int i = 0; i < 127; ++i)
            sum = static_cast<uint8_t>(sum + edid[static_cast<size_t>(i)]);
        edid[127] = static_cast<uint8_t>(0x100 - sum);
    }

    auto transport = std::make_shared<DdcTransport>(edid, flags & 0x02, (flags & 0x04) ? data[1] : -1);
    KX200_ChipContext context(transport);
    HdmiTxState& tx = context.receiver->tx;
    tx.chipContext = &context;
    HdmiTx_ReadEdid(tx);
    CheckSummary(tx);

    // Every whole block straight to the parsers, as a CEA block too.
    for (size_t at = 0; at + 128 <= edid.size(); at += 128) {
        uint8_t block[128];
        std::memcpy(block, edid.data() + at, sizeof block);
        HdmiTx_IsValidBaseBlock(block, flags & 0x02);
        HdmiTx_ParseCeaBlock(tx, block);
        block[0] = 2;
        block[1] = 3;
        HdmiTx_ParseCeaBlock(tx, block);
        CheckSummary(tx);
    }
    KX200_DelayTesting::SetRecorder({});
    return 0;
}
