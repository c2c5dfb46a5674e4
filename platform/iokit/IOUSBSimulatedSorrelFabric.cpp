#include "platform/iokit/IOUSBSimulatedSorrelFabric.h"

#include "platform/iokit/SorrelConfigurationBlockValues.h"
#include "platform/iokit/SorrelSystemControllerValues.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint8_t kWindow = 0x66;
constexpr uint8_t kBusyByte = 0x60;
constexpr uint8_t kCommandPort = 0x64;
constexpr uint8_t kReceiver = 0x9C;
constexpr uint8_t kTransmitter = 0x9A;
constexpr uint8_t kEDID = 0xA0;
constexpr uint8_t kLED = 0xA4;
constexpr uint8_t kController = 0xAA;
constexpr uint8_t kLoader = 0x6C;
constexpr uint8_t kClock = 0xD4;
constexpr uint8_t kAudioRouting = 0x90;
constexpr uint8_t kPinData = 0x34;
constexpr uint8_t kPinInput = 0x39;

bool IsRegisterDevice(uint8_t address)
{
    return address == 0x88 || address == 0x94 || address == 0x98 || address == 0x9A || address == kReceiver;
}

} // namespace

IOUSBSimulatedSorrelFabric::IOUSBSimulatedSorrelFabric(IOUSBSimulatedTransfers& pipes)
    : mPipes(pipes)
{
    // The controller's heartbeat in system register 0xF0.
    Register(0x98, 0xF0) = 0x54;
    for (UInt8 request : {0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xEC, 0xA0})
        pipes.SetVendorHandler(request, [this](IOUSBDevRequest& r) { return Handle(r); });
}

std::vector<IOUSBSimulatedSorrelFabric::Transfer> IOUSBSimulatedSorrelFabric::GetTransfers()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTransfers;
}

void IOUSBSimulatedSorrelFabric::ClearTransfers()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mTransfers.clear();
}

uint8_t& IOUSBSimulatedSorrelFabric::Register(uint8_t address, uint8_t reg)
{
    uint32_t key = static_cast<uint32_t>(address) << 16 | reg;
    if (address == kReceiver && reg != 0)
        key |= static_cast<uint32_t>(mRegisters[static_cast<uint32_t>(kReceiver) << 16]) << 8;
    return mRegisters[key];
}

uint8_t& IOUSBSimulatedSorrelFabric::ReceiverRegister(uint8_t bank, uint8_t reg)
{
    return mRegisters[static_cast<uint32_t>(kReceiver) << 16 | static_cast<uint32_t>(bank) << 8 | reg];
}

uint8_t IOUSBSimulatedSorrelFabric::ReadRegister(uint8_t address, uint8_t reg)
{
    const uint8_t value = Register(address, reg);
    if (address != kReceiver || !mHasInput || ReceiverRegister(0, 0) != 0 || (reg != 91 && reg != 92))
        return value;
    // The sync-width probe: the line count without the vertical sync.
    const uint8_t probe = ReceiverRegister(0, 14);
    if ((ReceiverRegister(0, 84) & 0x10) || !(probe & 0x08) || !(probe & 0x04))
        return value;
    const int32_t lines = mInput.totalLines - mInput.verticalSyncWidth;
    return static_cast<uint8_t>(reg == 91 ? (lines >> 8) & 0x07 : lines);
}

void IOUSBSimulatedSorrelFabric::SetReceiverInput(const IOUSBSimulatedReceiverInput& input)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mInput = input;
        mHasInput = true;
        WriteReceiverMeasurements();
    }
    InputChanged();
}

void IOUSBSimulatedSorrelFabric::RemoveReceiverInput()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mHasInput = false;
        WriteReceiverMeasurements();
    }
    InputChanged();
}

void IOUSBSimulatedSorrelFabric::WriteReceiverMeasurements()
{
    const IOUSBSimulatedReceiverInput& in = mInput;
    auto put = [this](uint8_t bank, uint8_t high, uint8_t highMask, int32_t value) {
        ReceiverRegister(bank, high) = static_cast<uint8_t>((value >> 8) & highMask);
        ReceiverRegister(bank, static_cast<uint8_t>(high + 1)) = static_cast<uint8_t>(value);
    };
    if (!mHasInput) {
        for (uint8_t reg : {20, 21, 85, 95})
            ReceiverRegister(0, reg) = 0;
        for (uint8_t reg = 87; reg <= 92; ++reg)
            ReceiverRegister(0, reg) = 0;
        ReceiverRegister(1, 1) = 0;
        ReceiverRegister(2, 11) = 0;
        return;
    }
    const bool analog = !in.digital;
    // Sync status: bit 7 and 4 separate syncs, bit 7 composite, bit 1 sync
    // on green; bit 5 and 2 the horizontal and vertical polarity.
    uint8_t sync = 0;
    if (analog)
        sync = in.syncType == 1 ? 0x90 : in.syncType == 2 ? 0x80 : 0x02;
    sync |= (in.horizontalSyncPositive ? 0x20 : 0) | (in.verticalSyncPositive ? 0x04 : 0);
    ReceiverRegister(0, 20) = sync;
    ReceiverRegister(0, 21) = analog ? 0x40 : 0;
    // Digital lock: bits 2-5.
    ReceiverRegister(0, 85) = in.digital ? 0x3C : 0;
    put(0, 87, 0x3F, IOUSBSimulatedLinePeriod(in));
    put(0, 89, 0x3F, IOUSBSimulatedFramePeriod(in));
    put(0, 91, 0x07, in.totalLines);
    ReceiverRegister(0, 95) = in.interlaced ? 0x02 : 0;
    // Pixels per line count at the deep colour clock.
    int32_t pixels = in.totalPixels;
    if (in.hdmi && in.deepColour == 5)
        pixels = pixels * 5 / 4;
    else if (in.hdmi && in.deepColour == 6)
        pixels = pixels * 3 / 2;
    else if (in.hdmi && in.deepColour == 7)
        pixels *= 2;
    put(0, 106, 0x0F, pixels);
    ReceiverRegister(1, 1) = in.digital && in.hdmi ? 0x04 : 0;
    ReceiverRegister(2, 71) = in.deepColour;
    ReceiverRegister(2, 41) = static_cast<uint8_t>((in.activeWidth >> 8) & 0x1F);
    ReceiverRegister(2, 40) = static_cast<uint8_t>(in.activeWidth);
    ReceiverRegister(2, 11) = in.digital && in.hdmi && in.infoFrame ? 0x08 : 0;
    ReceiverRegister(2, 72) = static_cast<uint8_t>(in.colourSpace << 5);
    ReceiverRegister(2, 75) = in.vic;
    ReceiverRegister(2, 155) = in.channelStatus;
    // Active area: start and end, each with its high part in the upper
    // register's low four bits.
    const int32_t horizontalEnd = in.horizontalStart + in.activeWidth;
    const int32_t verticalEnd = in.verticalStart + in.activeLines - 1;
    auto area = [this](uint8_t low, int32_t value) {
        ReceiverRegister(0, low) = static_cast<uint8_t>(value);
        ReceiverRegister(0, static_cast<uint8_t>(low + 1)) = static_cast<uint8_t>((value >> 8) & 0x0F);
    };
    area(243, in.horizontalStart);
    area(245, horizontalEnd);
    area(247, in.verticalStart);
    area(249, verticalEnd);
}

uint8_t& IOUSBSimulatedSorrelFabric::TransmitterRegister(uint8_t bank, uint8_t reg)
{
    const uint32_t key = static_cast<uint32_t>(kTransmitter) << 16 | (reg >= 48 ? (bank & 1u) << 8 : 0u) | reg;
    return mRegisters[key];
}

uint8_t IOUSBSimulatedSorrelFabric::GetTransmitterRegister(uint8_t bank, uint8_t reg)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return TransmitterRegister(bank, reg);
}

void IOUSBSimulatedSorrelFabric::SetTransmitter(TransmitterVariant variant)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const uint8_t ids[3][3] = {{0, 0, 0}, {0xCA, 0x11, 0x16}, {0x49, 0x12, 0x16}};
    const auto index = static_cast<size_t>(variant);
    for (uint8_t i = 0; i < 3; ++i)
        TransmitterRegister(0, static_cast<uint8_t>(1 + i)) = ids[index][i];
    TransmitterRegister(0, 5) = variant == TransmitterVariant::Variant1 ? 0x20 : 0;
}

void IOUSBSimulatedSorrelFabric::RaiseTransmitterInterrupt(uint8_t reg6Bits, uint8_t reg8Bits)
{
    TransmitterRegister(0, 6) |= reg6Bits;
    TransmitterRegister(0, 8) |= reg8Bits;
    TransmitterRegister(0, 14) |= 0x80;
}

void IOUSBSimulatedSorrelFabric::SetDisplay(std::vector<uint8_t> edidBlocks)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDisplayEDID = std::move(edidBlocks);
    uint8_t& status = TransmitterRegister(0, 14);
    status = mDisplayEDID.empty() ? (status & ~0x60) : (status | 0x60);
    RaiseTransmitterInterrupt(0x01, 0);
}

void IOUSBSimulatedSorrelFabric::SetOutputStable(bool stable)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (stable == mTransmitterStable)
        return;
    mTransmitterStable = stable;
    uint8_t& status = TransmitterRegister(0, 14);
    status = stable ? (status | 0x10) : (status & ~0x10);
    RaiseTransmitterInterrupt(0, 0x10);
}

void IOUSBSimulatedSorrelFabric::SetDDCFailure(bool fail)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDDCFailure = fail;
}

void IOUSBSimulatedSorrelFabric::TransmitterWrite(uint8_t reg, uint8_t value)
{
    const uint8_t bank = TransmitterRegister(0, 15) & 1;
    if (reg == 14) {
        // Status bits belong to the chip; bit 0 acknowledges.
        uint8_t& status = TransmitterRegister(0, 14);
        status = static_cast<uint8_t>((status & 0xF0) | (value & 0x0F));
        if (value & 0x01) {
            TransmitterRegister(0, 6) = 0;
            TransmitterRegister(0, 7) = 0;
            TransmitterRegister(0, 8) = 0;
            status &= ~0x80;
        }
        return;
    }
    TransmitterRegister(bank, reg) = value;
    if (reg != 21)
        return;
    if (value == 9 || value == 10) {
        mDDCFifo.clear();
        mDDCFifoPosition = 0;
    } else if (value == 0x0F) {
        TransmitterRegister(0, 22) = 0x80;
    } else if (value == 3) {
        const uint8_t segment = TransmitterRegister(0, 20);
        const uint8_t offset = TransmitterRegister(0, 18);
        const uint8_t length = TransmitterRegister(0, 19);
        ddcReads.push_back({segment, offset, length});
        const size_t start = static_cast<size_t>(segment) * 256 + offset;
        if (mDDCFailure || mDisplayEDID.empty() || start + length > mDisplayEDID.size()) {
            TransmitterRegister(0, 22) = 0x88;
            return;
        }
        mDDCFifo.assign(mDisplayEDID.begin() + static_cast<std::ptrdiff_t>(start),
                        mDisplayEDID.begin() + static_cast<std::ptrdiff_t>(start + length));
        mDDCFifoPosition = 0;
        TransmitterRegister(0, 22) = 0x80;
    }
}

uint8_t IOUSBSimulatedSorrelFabric::TransmitterRead(uint8_t reg)
{
    if (reg == 23)
        return mDDCFifoPosition < mDDCFifo.size() ? mDDCFifo[mDDCFifoPosition++] : 0;
    return TransmitterRegister(TransmitterRegister(0, 15) & 1, reg);
}

uint8_t IOUSBSimulatedSorrelFabric::GetRegister(uint8_t address, uint8_t reg)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return Register(address, reg);
}

void IOUSBSimulatedSorrelFabric::SetRegister(uint8_t address, uint8_t reg, uint8_t value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    Register(address, reg) = value;
}

uint8_t IOUSBSimulatedSorrelFabric::GetReceiverRegister(uint8_t bank, uint8_t reg)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRegisters[static_cast<uint32_t>(kReceiver) << 16 | static_cast<uint32_t>(bank) << 8 | reg];
}

void IOUSBSimulatedSorrelFabric::SetReceiverRegister(uint8_t bank, uint8_t reg, uint8_t value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRegisters[static_cast<uint32_t>(kReceiver) << 16 | static_cast<uint32_t>(bank) << 8 | reg] = value;
}

void IOUSBSimulatedSorrelFabric::SetControllerMode(ControllerMode mode)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mControllerMode = mode;
}

void IOUSBSimulatedSorrelFabric::SetBusyAnswers(int count)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBusyAnswers = count;
}

void IOUSBSimulatedSorrelFabric::SetWaitingAnswers(int count)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mWaitingAnswers = count;
}

void IOUSBSimulatedSorrelFabric::SetVersion(uint8_t major, uint8_t minor, uint8_t patch)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLoader->SetVersion(major, minor, patch);
}

std::shared_ptr<IOUSBSimulatedSorrelLoader> IOUSBSimulatedSorrelFabric::GetLoader()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLoader;
}

void IOUSBSimulatedSorrelFabric::SetLoader(std::shared_ptr<IOUSBSimulatedSorrelLoader> loader)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (loader)
        mLoader = std::move(loader);
}

bool IOUSBSimulatedSorrelFabric::ControllerSilent() const
{
    return mControllerMode == ControllerMode::Silent || mLoader->IsInLoader();
}

uint8_t IOUSBSimulatedSorrelFabric::GetClockRegister(uint16_t reg)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mClockRegisters[reg];
}

void IOUSBSimulatedSorrelFabric::SetClockMismatchFrom(int reg)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mClockMismatchFrom = reg;
}

std::vector<uint8_t> IOUSBSimulatedSorrelFabric::GetEDIDAccessCommands()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mEDIDAccess;
}

IOReturn IOUSBSimulatedSorrelFabric::Handle(IOUSBDevRequest& request)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const bool read = (request.bmRequestType & 0x80) != 0;
    auto* data = static_cast<uint8_t*>(request.pData);
    const uint32_t length = data ? request.wLength : 0;
    Transfer record{request.bRequest, request.wValue, request.wIndex, read, {}};
    if (!read && data)
        record.bytes.assign(data, data + length);
    const size_t position = mTransfers.size();
    request.wLenDone = 0;

    IOReturn status = kIOReturnSuccess;
    if (!mLoader->IsPowered()) {
        // Off the bus.
        status = kIOReturnNoDevice;
    } else if (std::find(stalledRequests.begin(), stalledRequests.end(), request.bRequest) != stalledRequests.end() ||
        std::find(failAt.begin(), failAt.end(), position) != failAt.end()) {
        status = kIOUSBPipeStalled;
    } else if (request.bRequest == 0xC0 && request.wValue >= 0x5000 && request.wValue < 0x5100) {
        const uint8_t address = static_cast<uint8_t>(request.wValue - 0x5000);
        status = read ? RawRead(address, data, length) : RawWrite(address, data, length);
    } else if (request.bRequest == 0xC0 && request.wValue < 0x100) {
        const uint8_t address = static_cast<uint8_t>(request.wValue);
        std::vector<uint8_t> frame{static_cast<uint8_t>(request.wIndex)};
        if (read) {
            DeviceWrite(address, frame.data(), 1);
            const std::vector<uint8_t> answer = DeviceRead(address, length);
            std::copy(answer.begin(), answer.end(), data);
        } else {
            frame.insert(frame.end(), data, data + length);
            DeviceWrite(address, frame.data(), static_cast<uint32_t>(frame.size()));
        }
    } else if (request.bRequest == 0xC1) {
        if (read) {
            const uint8_t pin = static_cast<uint8_t>(request.wValue);
            uint8_t level = mPins[pin];
            if (pin == kPinInput)
                level = mPins[kPinData] ? 1 : 0;
            if (length >= 1)
                data[0] = level;
        } else {
            const uint16_t word = request.wValue;
            const uint8_t pin = static_cast<uint8_t>(word & 0xFF);
            const uint16_t flags = word & 0xC000;
            if (flags == 0x4000 || flags == 0)
                mPins[pin] = (word >> 8) & 1;
            else if (flags == 0x8000)
                mPins[pin] = 0;
        }
    } else if (request.bRequest == 0xEC && !read) {
        // The firmware takes only a block with its markers.
        if (length != 10 || data[0] != kSorrelConfigurationMarker[0] || data[1] != kSorrelConfigurationMarker[1] ||
            data[9] != kSorrelConfigurationEndMarker)
            status = kIOUSBPipeStalled;
    } else if ((request.bRequest == 0xC5 || request.bRequest == 0xC6) && !read) {
        if (request.wValue == 100)
            mScriptLoaded = true;
        else if (request.wValue == 0)
            mScriptLoaded = false;
    } else if (request.bRequest == 0xC2) {
        if (read && length >= 1)
            data[0] = 0;
    } else if (request.bRequest == 0xC3 && serialRequestAnswered) {
        // The serial decoder's 16-bit registers, by index.
        if (read && length >= 2) {
            data[0] = static_cast<uint8_t>(serialRegisters[request.wIndex]);
            data[1] = static_cast<uint8_t>(serialRegisters[request.wIndex] >> 8);
        } else if (!read) {
            serialRegisters[request.wIndex] = request.wValue;
        }
    } else if (request.bRequest == 0xC3 || request.bRequest == 0xA0) {
        status = kIOUSBPipeStalled;
    }
    if (status == kIOReturnSuccess)
        request.wLenDone = length;
    if (read && data)
        record.bytes.assign(data, data + length);
    mTransfers.push_back(std::move(record));
    return status;
}

IOReturn IOUSBSimulatedSorrelFabric::RawWrite(uint8_t address, const uint8_t* data, uint32_t length)
{
    if (length == 0)
        return kIOReturnSuccess;
    if (address == kWindow) {
        const uint8_t target = data[0];
        // A silent controller does not acknowledge its address.
        if ((target & ~1) == kController && ControllerSilent())
            return kIOUSBPipeStalled;
        if (target & 1) {
            // [T | 1, R, data...]: write the data, latch R bytes for the next read.
            if (length < 2 || data[1] > 64 || length - 2 > 29)
                return kIOUSBPipeStalled;
            const uint8_t device = static_cast<uint8_t>(target & ~1);
            DeviceWrite(device, data + 2, length - 2);
            mWindowLatch = DeviceRead(device, data[1]);
        } else {
            if (length - 1 > 30)
                return kIOUSBPipeStalled;
            DeviceWrite(target, data + 1, length - 1);
        }
        return kIOReturnSuccess;
    }
    DeviceWrite(address, data, length);
    return kIOReturnSuccess;
}

IOReturn IOUSBSimulatedSorrelFabric::RawRead(uint8_t address, uint8_t* data, uint32_t length)
{
    std::vector<uint8_t> answer;
    if (address == kWindow)
        answer = mWindowLatch;
    else if (address == kBusyByte)
        answer = {0};
    else
        answer = DeviceRead(address, length);
    answer.resize(length, 0);
    std::copy(answer.begin(), answer.end(), data);
    return kIOReturnSuccess;
}

void IOUSBSimulatedSorrelFabric::DeviceWrite(uint8_t address, const uint8_t* data, uint32_t length)
{
    if (length == 0)
        return;
    if (address == kTransmitter) {
        mRegisterPointer[address] = data[0];
        for (uint32_t i = 1; i < length; ++i)
            TransmitterWrite(static_cast<uint8_t>(data[0] + i - 1), data[i]);
    } else if (IsRegisterDevice(address)) {
        mRegisterPointer[address] = data[0];
        for (uint32_t i = 1; i < length; ++i) {
            const auto reg = static_cast<uint8_t>(data[0] + i - 1);
            uint8_t& value = Register(address, reg);
            // The receiver's start bits (2:0x0E bits 0-2) clear when written back.
            if (address == kReceiver && reg == 0x0E && &value == &ReceiverRegister(2, 0x0E))
                value = static_cast<uint8_t>(value & ~(data[i] & 0x07));
            else
                value = data[i];
        }
    } else if (address == kEDID) {
        mEDIDOffset = data[0];
        for (uint32_t i = 1; i < length; ++i)
            edid[static_cast<uint8_t>(data[0] + i - 1)] = data[i];
    } else if (address == kLED) {
        ledCommands.emplace_back(data, data + length);
    } else if (address == kCommandPort) {
        Generation4Write(data, length);
    } else if (address == kController) {
        ControllerCommand(data, length);
    } else if (address == kLoader) {
        mLoader->Write(data, length);
    } else if (address == kClock && length >= 2) {
        mClockPointer = static_cast<uint16_t>((data[0] << 8) | data[1]);
        for (uint32_t i = 2; i < length; ++i) {
            const auto reg = static_cast<uint16_t>(mClockPointer + i - 2);
            mClockRegisters[reg] = data[i];
            clockWrites.emplace_back(reg, data[i]);
        }
    }
}

std::vector<uint8_t> IOUSBSimulatedSorrelFabric::DeviceRead(uint8_t address, uint32_t length)
{
    std::vector<uint8_t> answer(length, 0);
    if (address == kTransmitter) {
        const uint8_t start = mRegisterPointer[address];
        for (uint32_t i = 0; i < length; ++i)
            answer[i] = TransmitterRead(static_cast<uint8_t>(start + i));
    } else if (IsRegisterDevice(address)) {
        const uint8_t start = mRegisterPointer[address];
        for (uint32_t i = 0; i < length; ++i)
            answer[i] = ReadRegister(address, static_cast<uint8_t>(start + i));
    } else if (address == kEDID) {
        for (uint32_t i = 0; i < length; ++i)
            answer[i] = edid[static_cast<uint8_t>(mEDIDOffset + i)];
    } else if (address == kClock) {
        uint8_t value = mClockRegisters[mClockPointer];
        if (mClockMismatchFrom >= 0 && mClockPointer >= mClockMismatchFrom)
            value = static_cast<uint8_t>(~value);
        if (length >= 2)
            answer[1] = value;
    } else if (address == kCommandPort) {
        answer = Generation4Read(length);
    } else if (address == kController) {
        std::copy_n(mControllerAnswer.begin(), std::min<size_t>(length, mControllerAnswer.size()), answer.begin());
    } else if (address == kLoader) {
        answer = mLoader->Read(length);
    }
    return answer;
}

void IOUSBSimulatedSorrelFabric::ControllerCommand(const uint8_t* data, uint32_t length)
{
    mControllerAnswer.clear();
    if (ControllerSilent())
        return;
    // The loader request, or its first byte alone: hand over to the loader.
    if ((length == 7 && std::memcmp(data, kSorrelLoaderRequest, 7) == 0) ||
        (length == 1 && data[0] == kSorrelLoaderRequest[0])) {
        mLoader->EnterLoader();
        mControllerAnswer.assign(kSorrelLoaderRequestAck, kSorrelLoaderRequestAck + 3);
        return;
    }
    if (length < 3 || data[0] != kSorrelControllerPrefix[0] ||
        data[1] != kSorrelControllerPrefix[1])
        return;
    switch (data[2]) {
    case kSorrelControllerPresence:
        if (mBusyAnswers != 0) {
            if (mBusyAnswers > 0)
                --mBusyAnswers;
            mControllerAnswer.assign(kSorrelControllerBusy, kSorrelControllerBusy + 3);
        } else {
            const uint8_t third = mWaitingAnswers > 0 ? kSorrelControllerWaiting : kSorrelControllerAccepted;
            if (mWaitingAnswers > 0)
                --mWaitingAnswers;
            mControllerAnswer = {kSorrelControllerPresent[0], kSorrelControllerPresent[1], third};
        }
        break;
    case kSorrelControllerVersion: {
        const std::array<uint8_t, 3> version = mLoader->GetVersion();
        mControllerAnswer.assign(version.begin(), version.end());
        break;
    }
    case kSorrelControllerStatus:
        mControllerAnswer = {0, 0, 0};
        break;
    case kAudioRouting:
        if (length >= 5)
            audioRoutingCommands.push_back({data[3], data[4]});
        break;
    case kSorrelControllerOpenEDID:
    case kSorrelControllerCloseEDID:
        mEDIDAccess.push_back(data[2]);
        break;
    default:
        break;
    }
}

void IOUSBSimulatedSorrelFabric::InputChanged()
{
    bool loaded = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        loaded = mScriptLoaded;
    }
    // The device watches its input itself while it runs the script.
    if (loaded)
        mPipes.FireInterrupt(1);
}

bool IOUSBSimulatedSorrelFabric::IsScriptLoaded()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mScriptLoaded;
}

void IOUSBSimulatedSorrelFabric::Generation4Write(const uint8_t* data, uint32_t length)
{
    mG4Command = data[0];
    if (mG4Command == 0x10 && length >= 2)
        mG4Capture = data[1];
    else if (mG4Command == 0x12 && length >= 1 + mG4Picture.size())
        std::copy_n(data + 1, mG4Picture.size(), mG4Picture.begin());
    else if (mG4Command == 0x3A && length >= 1 + mG4Audio.size())
        std::copy_n(data + 1, mG4Audio.size(), mG4Audio.begin());
}

std::vector<uint8_t> IOUSBSimulatedSorrelFabric::Generation4Read(uint32_t length)
{
    std::vector<uint8_t> answer;
    if (mG4Command == 0x04) {
        answer.assign(12, 0);
        if (mHasInput) {
            // Frames (fields) per second from the frame period count.
            const double rate = 125000.0 / IOUSBSimulatedFramePeriod(mInput);
            const int whole = static_cast<int>(rate + 0.5);
            const bool fractional = std::abs(rate - whole * 1000.0 / 1001.0) < std::abs(rate - whole);
            const auto put16 = [&answer](int offset, int value) {
                answer[offset] = static_cast<uint8_t>(value);
                answer[offset + 1] = static_cast<uint8_t>(value >> 8);
            };
            put16(0, 1);
            put16(2, 1);
            put16(4, mInput.activeLines);
            put16(6, mInput.activeWidth);
            answer[8] = static_cast<uint8_t>(whole);
            answer[9] = static_cast<uint8_t>((fractional ? 0x02 : 0) | (mG4FullRange ? 0x04 : 0));
            answer[10] = mG4AudioIndex;
        }
    } else if (mG4Command == 0x12) {
        answer.assign(mG4Picture.begin(), mG4Picture.end());
    } else if (mG4Command == 0x3A) {
        answer.assign(mG4Audio.begin(), mG4Audio.end());
    }
    answer.resize(length, 0);
    return answer;
}

uint8_t IOUSBSimulatedSorrelFabric::Generation4CaptureState()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mG4Capture;
}

std::array<uint8_t, 8> IOUSBSimulatedSorrelFabric::Generation4PictureBlock()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mG4Picture;
}

std::array<uint8_t, 4> IOUSBSimulatedSorrelFabric::Generation4AudioBlock()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mG4Audio;
}

void IOUSBSimulatedSorrelFabric::SetGeneration4AudioIndex(uint8_t index)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mG4AudioIndex = index;
}

void IOUSBSimulatedSorrelFabric::SetGeneration4FullRange(bool full)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mG4FullRange = full;
}
