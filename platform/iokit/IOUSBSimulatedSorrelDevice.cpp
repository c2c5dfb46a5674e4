#include "platform/iokit/IOUSBSimulatedSorrelDevice.h"

#include "platform/iokit/IOUSBSimulatedBus.h"
#include "platform/iokit/IOUSBSimulatedDevice.h"
#include "platform/iokit/IOUSBSimulatedDeviceProfile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Y, U, V of the eight bars: white, yellow, cyan, green, magenta, red,
// blue, black (limited range; no byte can start a packet header).
constexpr uint8_t kBars[8][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                                 {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};
constexpr uint8_t kBlankingFlag = 0x20;
constexpr uint8_t kFieldFlag = 0x40;

} // namespace

IOUSBSimulatedSorrelDevice::IOUSBSimulatedSorrelDevice(const Options& options)
    : mBoard(IOUSBSimulatedSorrelBoard::Make(options.kind, options.vendorID)),
      mLocationID(options.locationID),
      mRealTime(options.realTime),
      mInput(Input1080p5994())
{
    IOUSBSimulatedDeviceProfile profile;
    profile.vendorID = mBoard.vendorID;
    profile.productID = mBoard.productID;
    profile.locationID = options.locationID;
    profile.speed = options.speed;
    profile.name = "Sorrel";
    profile.serialNumber = "SORREL-0001";
    IOUSBSimulatedConfigurationProfile configuration;
    configuration.interfaces = {{0, 0, 1}, {1, 0, 1}};
    profile.configurations = {configuration};
    IOUSBSimulatedBus& bus = IOUSBSimulatedBus::GetInstance();
    mEntryID = bus.Plug(profile);
    mDevice = bus.Find(mEntryID);
    mFabric = std::make_unique<IOUSBSimulatedSorrelFabric>(mDevice->GetTransfers());
    mBoard.ApplyTo(*mFabric);
    mFabric->SetReceiverInput(mInput);
    mDevice->GetTransfers().SetByteSource([this](uint8_t* data, uint32_t length) { Fill(data, length); });
    if (mRealTime)
        mDevice->GetTransfers().StartPacing();
}

IOUSBSimulatedSorrelDevice::~IOUSBSimulatedSorrelDevice()
{
    std::shared_ptr<IOUSBSimulatedDevice> device;
    {
        std::lock_guard<std::mutex> lock(mDeviceMutex);
        device = mDevice;
    }
    if (device) {
        device->GetTransfers().StopPacing();
        Unplug();
    }
}

std::shared_ptr<IOUSBSimulatedDevice> IOUSBSimulatedSorrelDevice::GetDevice() const
{
    std::lock_guard<std::mutex> lock(mDeviceMutex);
    return mDevice;
}

bool IOUSBSimulatedSorrelDevice::IsPlugged() const
{
    return GetDevice() != nullptr;
}

void IOUSBSimulatedSorrelDevice::SetInput(const IOUSBSimulatedReceiverInput& input)
{
    {
        std::lock_guard<std::mutex> lock(mStreamMutex);
        mInput = input;
        mHasInput = true;
        mPending.clear();
        mPendingOffset = 0;
    }
    mFabric->SetReceiverInput(input);
}

void IOUSBSimulatedSorrelDevice::DropInput()
{
    {
        std::lock_guard<std::mutex> lock(mStreamMutex);
        mHasInput = false;
        mPending.clear();
        mPendingOffset = 0;
    }
    mFabric->RemoveReceiverInput();
}

void IOUSBSimulatedSorrelDevice::SetHeldByOtherClient(bool held)
{
    if (std::shared_ptr<IOUSBSimulatedDevice> device = GetDevice())
        device->SetHeldByOtherClient(held);
}

void IOUSBSimulatedSorrelDevice::Unplug()
{
    std::shared_ptr<IOUSBSimulatedDevice> device;
    {
        std::lock_guard<std::mutex> lock(mDeviceMutex);
        device = std::move(mDevice);
        mDevice.reset();
    }
    if (!device)
        return;
    IOUSBSimulatedBus::GetInstance().Unplug(mEntryID);
    IOUSBSimulatedTransfers& pipes = device->GetTransfers();
    // No request reaches the fabric any more, which may go with this object.
    pipes.ClearVendorHandlers();
    pipes.SetByteSource({});
    pipes.AbortAll();
    pipes.StopPacing();
}

bool IOUSBSimulatedSorrelDevice::PresentDefaultDevice(uint16_t makerVendorID)
{
    const char* setting = std::getenv(kEnvironmentVariable);
    if (setting != nullptr && std::strcmp(setting, "none") == 0)
        return false;
    static std::mutex mutex;
    // Never destroyed: engine threads may still read from it at exit.
    static IOUSBSimulatedSorrelDevice* device = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (device == nullptr) {
        Options options;
        options.vendorID = makerVendorID;
        device = new IOUSBSimulatedSorrelDevice(options);
    }
    return device->IsPlugged();
}

IOUSBSimulatedReceiverInput IOUSBSimulatedSorrelDevice::Input1080p5994()
{
    IOUSBSimulatedReceiverInput input;
    input.framePeriodCount = 2086;
    input.pixelClockKHz = 148352;
    return input;
}

void IOUSBSimulatedSorrelDevice::DrawLine(uint64_t frame, int32_t row, int32_t width, int32_t height, uint8_t* line)
{
    const int32_t span = std::max(1, width - kMarkerWidth);
    const auto markerStart = static_cast<int32_t>((frame * kMarkerStep) % static_cast<uint64_t>(span));
    const bool ramp = row >= height - height / 4;
    for (int32_t x = 0; x < width; x += 2) {
        uint8_t y = 0;
        uint8_t u = 128;
        uint8_t v = 128;
        if (x >= markerStart && x < markerStart + kMarkerWidth) {
            // A colour none of the bars has.
            y = 200;
            u = 60;
            v = 200;
        } else if (ramp) {
            y = static_cast<uint8_t>(16 + (219 * x) / std::max(1, width));
        } else {
            const uint8_t* bar = kBars[(x * 8) / std::max(1, width)];
            y = bar[0];
            u = bar[1];
            v = bar[2];
        }
        uint8_t* pixels = line + 2 * x;
        pixels[0] = y;
        pixels[1] = u;
        if (x + 1 < width) {
            pixels[2] = y;
            pixels[3] = v;
        }
    }
}

int16_t IOUSBSimulatedSorrelDevice::ToneSample(uint64_t n)
{
    const double phase = 2.0 * M_PI * kToneHz * static_cast<double>(n % kAudioRate) / kAudioRate;
    auto sample = static_cast<int16_t>(std::lround(kToneAmplitude * std::sin(phase)));
    // 0x00FF as a stereo frame's first bytes would read as a packet header.
    if (sample == 0x00FF)
        sample = 0x00FE;
    return sample;
}

void IOUSBSimulatedSorrelDevice::AppendFramePackets()
{
    const IOUSBSimulatedReceiverInput& input = mInput;
    const int32_t width = input.activeWidth;
    const int32_t fieldLines = input.activeLines;
    const int32_t fields = input.interlaced ? 2 : 1;
    const int32_t frameLines = fieldLines * fields;
    const int32_t totalLines = std::max(input.totalLines, frameLines);
    const int32_t blanking = std::max(1, (totalLines - frameLines) / fields);
    const double frameRate = input.pixelClockKHz * 1000.0 / (double(input.totalPixels) * input.totalLines) *
                             (input.interlaced ? 0.5 : 1.0);
    const double audioPerLine = kAudioRate / (frameRate * (blanking + fieldLines) * fields);

    std::vector<uint8_t> line(static_cast<size_t>(2 * width), 16);
    auto packet = [&](uint8_t flags, const uint8_t* bytes) {
        const uint8_t header[4] = {0xFF, 0x00, 0x00, flags};
        mPending.insert(mPending.end(), header, header + 4);
        mPending.insert(mPending.end(), bytes, bytes + line.size());
        mAudioOwed += audioPerLine;
        while (mAudioOwed >= 1.0) {
            const auto frames = static_cast<int32_t>(std::min(255.0, std::floor(mAudioOwed)));
            const uint8_t audioHeader[4] = {0xFF, 0x00, 0xFF, static_cast<uint8_t>(frames)};
            mPending.insert(mPending.end(), audioHeader, audioHeader + 4);
            for (int32_t i = 0; i < frames; ++i) {
                const auto sample = static_cast<uint16_t>(ToneSample(mSample++));
                const uint8_t bytes4[4] = {static_cast<uint8_t>(sample), static_cast<uint8_t>(sample >> 8),
                                           static_cast<uint8_t>(sample), static_cast<uint8_t>(sample >> 8)};
                mPending.insert(mPending.end(), bytes4, bytes4 + 4);
            }
            mAudioOwed -= frames;
        }
    };
    std::vector<uint8_t> blank(line.size());
    for (size_t i = 0; i < blank.size(); i += 2) {
        blank[i] = 16;
        blank[i + 1] = 128;
    }
    for (int32_t field = 0; field < fields; ++field) {
        const uint8_t fieldFlag = field == 1 ? kFieldFlag : 0;
        for (int32_t i = 0; i < blanking; ++i)
            packet(static_cast<uint8_t>(kBlankingFlag | fieldFlag), blank.data());
        for (int32_t i = 0; i < fieldLines; ++i) {
            DrawLine(mFrame, i * fields + field, width, frameLines, line.data());
            packet(fieldFlag, line.data());
        }
    }
    ++mFrame;
}

void IOUSBSimulatedSorrelDevice::Fill(uint8_t* data, uint32_t length)
{
    std::lock_guard<std::mutex> lock(mStreamMutex);
    if (!mHasInput) {
        std::memset(data, 0, length);
        return;
    }
    uint32_t written = 0;
    while (written < length) {
        if (mPendingOffset >= mPending.size()) {
            mPending.clear();
            mPendingOffset = 0;
            AppendFramePackets();
        }
        const auto take = static_cast<uint32_t>(std::min<size_t>(length - written, mPending.size() - mPendingOffset));
        std::memcpy(data + written, mPending.data() + mPendingOffset, take);
        mPendingOffset += take;
        written += take;
    }
}
