/*
 * Plays a Sorrel board on the simulated bus. The constructor plugs it in and ties a fabric to its
 * transfers, which then pull the stream through Send, one bus interval at a time. Send converts
 * bus frames to device time and that to lines due, has AppendLine queue headers, picture lines and
 * sound, and copies the queue out. mStreamMutex guards input, clock, disturbances and queue, and
 * the private helpers expect it to be held; mDeviceMutex guards the device pointer, which is null
 * after Unplug.
 */
#include "platform/iokit/IOUSBSimulatedSorrelDevice.h"

#include "platform/iokit/IOUSBSimulatedBus.h"
#include "platform/iokit/IOUSBSimulatedDevice.h"
#include "platform/iokit/IOUSBSimulatedDeviceProfile.h"
#include "platform/posix/PosixEnvironmentNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Y, U, V of the eight bars at full intensity: white, yellow, cyan, green,
// magenta, red, blue, black (limited range; no byte can start a packet
// header). High-definition pictures are BT.709, standard-definition ones
// (576 lines and fewer) BT.601.
constexpr uint8_t kBarsBT709[8][3] = {{235, 128, 128}, {219, 16, 138}, {188, 154, 16}, {173, 42, 26},
                                      {78, 214, 230},  {63, 102, 240}, {32, 240, 118}, {16, 128, 128}};
constexpr uint8_t kBarsBT601[8][3] = {{235, 128, 128}, {210, 16, 146}, {170, 166, 16}, {145, 54, 34},
                                      {106, 202, 222}, {81, 90, 240},  {41, 240, 110}, {16, 128, 128}};
// Bits of a line header's fourth byte. They combine: a blanking line of the second field carries
// 0x60, an active line of the first field 0.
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
    // Interfaces 0 and 1, both at alternate setting 0 with one endpoint.
    configuration.interfaces = {{0, 0, 1}, {1, 0, 1}};
    profile.configurations = {configuration};
    IOUSBSimulatedBus& bus = IOUSBSimulatedBus::GetInstance();
    mEntryID = bus.Plug(profile);
    mDevice = bus.Find(mEntryID);
    mFabric = std::make_unique<IOUSBSimulatedSorrelFabric>(mDevice->GetTransfers());
    mBoard.ApplyTo(*mFabric);
    mFabric->SetReceiverInput(mInput);
    // The callback holds a bare this, so it has to be taken out before the object goes; Unplug
    // does that by setting an empty source.
    mDevice->GetTransfers().SetPacedByteSource(
        [this](uint8_t* data, uint32_t capacity, uint64_t busFrame) { return Send(data, capacity, busFrame); });
    // Pacing comes last, so that Send finds the fabric, board and input in place. Without realTime
    // it is not started here.
    if (mRealTime)
        mDevice->GetTransfers().StartPacing();
}

IOUSBSimulatedSorrelDevice::~IOUSBSimulatedSorrelDevice()
{
    std::shared_ptr<IOUSBSimulatedDevice> device;
    {
        // The pointer is copied and the lock released first, because Unplug takes mDeviceMutex
        // itself and one thread cannot lock a std::mutex twice. A null pointer means Unplug has
        // already run.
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
    // The caller gets its own share of the device, which stays valid even if Unplug clears mDevice
    // right afterwards.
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
        RestartStream();
    }
    mFabric->SetReceiverInput(input);
}

void IOUSBSimulatedSorrelDevice::DropInput()
{
    {
        std::lock_guard<std::mutex> lock(mStreamMutex);
        mHasInput = false;
        RestartStream();
    }
    mFabric->RemoveReceiverInput();
}

void IOUSBSimulatedSorrelDevice::SetClockOffsetPPM(double ppm)
{
    std::lock_guard<std::mutex> lock(mStreamMutex);
    // Send takes this up at a later interval, where it can rebase the clock. Changing
    // mClockOffsetPPM here would make the time already elapsed jump.
    mNextClockOffsetPPM = ppm;
}

void IOUSBSimulatedSorrelDevice::StallDelivery(double seconds)
{
    std::lock_guard<std::mutex> lock(mStreamMutex);
    ApplyDisturbance({'s', seconds, 0.0}, -1.0);
}

void IOUSBSimulatedSorrelDevice::LeaveOutPictures(int32_t count)
{
    std::lock_guard<std::mutex> lock(mStreamMutex);
    ApplyDisturbance({'p', static_cast<double>(count), 0.0}, -1.0);
}

void IOUSBSimulatedSorrelDevice::LeaveOutSoundBlocks(int32_t count)
{
    std::lock_guard<std::mutex> lock(mStreamMutex);
    ApplyDisturbance({'b', static_cast<double>(count), 0.0}, -1.0);
}

// Takes up one disturbance; now is the stream time in seconds, or negative if not known. A new
// stall replaces the one before it, while pictures and sound add up: two calls for 3 pictures
// leave out 6. Negative amounts count as 0.
void IOUSBSimulatedSorrelDevice::ApplyDisturbance(const Disturbance& disturbance, double now)
{
    switch (disturbance.kind) {
    case 's':
        // Starts when the device next sends, unless the time is known.
        mStallFor = std::max(0.0, disturbance.amount);
        mStallUntil = now >= 0.0 ? now + mStallFor : -1.0;
        break;
    case 'p':
        mPicturesToLeaveOut += std::max(0, static_cast<int32_t>(disturbance.amount));
        break;
    case 'b':
        // A block is 1024 stereo frames, so 2 blocks leave out 2048.
        mSoundToLeaveOut += static_cast<uint64_t>(std::max(0, static_cast<int32_t>(disturbance.amount))) * 1024;
        break;
    default:
        break;
    }
}

// Parses entries of the form kind:amount@second, separated by commas: "stall:0.5@2,pictures:3@10"
// stalls for half a second at 2 s and leaves out 3 pictures from 10 s on. A malformed entry
// returns false before mScheduled is touched, so the old schedule stays. Null or empty text gives
// an empty schedule, which clears the old one.
bool IOUSBSimulatedSorrelDevice::ScheduleDisturbances(const char* text)
{
    std::vector<Disturbance> parsed;
    const char* at = text != nullptr ? text : "";
    while (*at != '\0') {
        const char* colon = std::strchr(at, ':');
        if (colon == nullptr)
            return false;
        const std::string kind(at, colon);
        char* end = nullptr;
        const double amount = std::strtod(colon + 1, &end);
        if (end == colon + 1 || *end != '@')
            return false;
        const char* when = end + 1;
        const double second = std::strtod(when, &end);
        if (end == when || (*end != ',' && *end != '\0') || second < 0.0 || amount < 0.0)
            return false;
        if (kind == "stall")
            parsed.push_back({'s', amount, second});
        else if (kind == "pictures")
            parsed.push_back({'p', amount, second});
        else if (kind == "blocks")
            parsed.push_back({'b', amount, second});
        else
            return false;
        at = *end == ',' ? end + 1 : end;
    }
    // Send looks at the front entry alone, so the list must be in time order. The stable sort
    // keeps entries for the same second in the order written.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const Disturbance& a, const Disturbance& b) { return a.at < b.at; });
    std::lock_guard<std::mutex> lock(mStreamMutex);
    mScheduled = std::move(parsed);
    return true;
}

void IOUSBSimulatedSorrelDevice::ClearPending()
{
    mPieces.clear();
    mPendingBytes.clear();
    mPendingBytesOffset = 0;
    mPieceOffset = 0;
    mPendingSize = 0;
}

// A piece is a run of own bytes followed by at most one shared line, so once the last piece has
// its line, further bytes need a new piece. The own bytes of the queued pieces lie back to back in
// mPendingBytes.
void IOUSBSimulatedSorrelDevice::AppendOwn(const uint8_t* bytes, size_t count)
{
    if (mPieces.empty() || mPieces.back().line)
        mPieces.emplace_back();
    mPieces.back().ownBytes += static_cast<uint32_t>(count);
    mPendingBytes.insert(mPendingBytes.end(), bytes, bytes + count);
    mPendingSize += count;
}

// Queues a picture line by reference instead of copying it. It joins the last piece if that has no
// line yet, which puts a line in the same piece as its header. The vector must not change while it
// is queued.
void IOUSBSimulatedSorrelDevice::AppendShared(const std::shared_ptr<const std::vector<uint8_t>>& line)
{
    if (mPieces.empty() || mPieces.back().line)
        mPieces.emplace_back();
    mPieces.back().line = line;
    mPendingSize += line->size();
}

// Clearing mStreamStarted makes the next Send with input take its bus frame as time zero, so the
// seconds of scheduled disturbances count from there. The schedule itself is kept.
void IOUSBSimulatedSorrelDevice::RestartStream()
{
    ClearPending();
    mStreamStarted = false;
    mLinesMade = 0;
    mSamplesMade = 0;
    mMarking = false;
    mSkippingFrame = false;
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
        // Moving the pointer out under the lock lets one call do the teardown; a later one finds
        // null and returns. The local share keeps the device alive until the end.
        device = std::move(mDevice);
        mDevice.reset();
    }
    if (!device)
        return;
    IOUSBSimulatedBus::GetInstance().Unplug(mEntryID);
    IOUSBSimulatedTransfers& pipes = device->GetTransfers();
    // No request reaches the fabric any more, which may go with this object.
    pipes.ClearVendorHandlers();
    pipes.SetPacedByteSource({});
    pipes.AbortAll();
    pipes.StopPacing();
}

// Creates one default device for the process on first use and returns whether it is still plugged
// in. Later calls reuse it, so their makerVendorID has no effect, and a device once unplugged is
// not replaced. With the variable set to "none" the answer is false and no device is made.
bool IOUSBSimulatedSorrelDevice::PresentDefaultDevice(uint16_t makerVendorID)
{
    const char* setting = std::getenv(kEnvironmentVariable);
    if (setting != nullptr && std::strcmp(setting, "none") == 0)
        return false;
    if (setting != nullptr && *setting != '\0')
        PosixReportEnvironment(std::string(kEnvironmentVariable) + "=\"" + PosixEnvironmentValueForReport(setting) +
                               "\" is not \"none\"; the default, the simulated device, is used");
    static std::mutex mutex;
    // Never destroyed: engine threads may still read from it at exit.
    static IOUSBSimulatedSorrelDevice* device = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    if (device == nullptr) {
        Options options;
        options.vendorID = makerVendorID;
        device = new IOUSBSimulatedSorrelDevice(options);
        device->SetClockOffsetPPM(PosixEnvironmentNumber(kClockOffsetVariable, 0.0, -100000.0, 100000.0));
        if (const char* disturbances = std::getenv(kDisturbanceVariable)) {
            if (!device->ScheduleDisturbances(disturbances)) {
                PosixReportEnvironment(std::string(kDisturbanceVariable) + "=\"" +
                                       PosixEnvironmentValueForReport(disturbances) +
                                       "\" does not parse; no disturbances are scheduled");
            }
        }
    }
    return device->IsPlugged();
}

IOUSBSimulatedReceiverInput IOUSBSimulatedSorrelDevice::Input1080p5994()
{
    IOUSBSimulatedReceiverInput input;
    // Set by hand because the value derived from clock and totals, about 2085.4, would be cut to
    // 2085. The stream's own timing comes from the clock and totals instead.
    input.framePeriodCount = 2086;
    input.pixelClockKHz = 148352;
    return input;
}

// Writes 2 * width bytes as Y, U, Y, V, with one colour and brightness for both pixels of a pair.
// The row matters only through ramp and squareRow, which lets AppendLine draw one line for a whole
// group of rows; a further dependence on row would break that.
void IOUSBSimulatedSorrelDevice::DrawLine(uint64_t frame, int32_t row, int32_t width, int32_t height, uint8_t* line,
                                          bool secondMark)
{
    // The marker's left edge wraps early enough to keep the marker whole within the line. The
    // lower bound of 1 keeps the modulo from dividing by zero in narrow pictures.
    const int32_t span = std::max(1, width - kMarkerWidth);
    const auto markerStart = static_cast<int32_t>((frame * kMarkerStep) % static_cast<uint64_t>(span));
    const bool ramp = row >= height - height / 4;
    const int32_t squareLeft = width - kSecondMarkRightMargin - kSecondMarkSize;
    const bool squareRow = secondMark && row >= kSecondMarkTop && row < kSecondMarkTop + kSecondMarkSize;
    const auto& bars = height > 576 ? kBarsBT709 : kBarsBT601;
    for (int32_t x = 0; x < width; x += 2) {
        uint8_t y = 0;
        uint8_t u = 128;
        uint8_t v = 128;
        if (squareRow && x >= squareLeft && x < squareLeft + kSecondMarkSize) {
            // On top of the marker, which passes under it.
            y = 235;
        } else if (x >= markerStart && x < markerStart + kMarkerWidth) {
            // A colour none of the bars has.
            y = 200;
            u = 60;
            v = 200;
        } else if (ramp) {
            // At width 1920 the ramp runs from 16 at x 0 to 234 at x 1918.
            y = static_cast<uint8_t>(16 + (219 * x) / std::max(1, width));
        } else {
            // Eight equal bars: at width 1920 they are 240 pixels wide, so x 500 gives index 2,
            // cyan.
            const uint8_t* bar = bars[(x * 8) / std::max(1, width)];
            y = bar[0];
            u = bar[1];
            v = bar[2];
        }
        uint8_t* pixels = line + 2 * x;
        pixels[0] = y;
        pixels[1] = u;
        // With an odd width the last pixel has no partner, and writing one would run past the
        // line's end.
        if (x + 1 < width) {
            pixels[2] = y;
            pixels[3] = v;
        }
    }
}

int16_t IOUSBSimulatedSorrelDevice::ToneSample(uint64_t n, bool marked)
{
    // The modulo keeps the sine's argument small, so precision does not fade in a long run. The
    // wave joins without a step as long as kToneHz is a whole number.
    const double phase = 2.0 * M_PI * kToneHz * static_cast<double>(n % kAudioRate) / kAudioRate;
    const double amplitude = marked ? kToneAmplitude / 2.0 : kToneAmplitude;
    auto sample = static_cast<int16_t>(std::lround(amplitude * std::sin(phase)));
    // 0x00FF as a stereo frame's first bytes would read as a packet header.
    if (sample == 0x00FF)
        sample = 0x00FE;
    return sample;
}

// True for a frame whose start lies in a later whole second than the start of the frame before. At
// 60000/1001 frames per second, frame 59 starts at 0.984 s and frame 60 at 1.001 s, so frame 60
// qualifies. Frame 0 qualifies at whatever rate.
bool IOUSBSimulatedSorrelDevice::StartsSecond(uint64_t frame, double frameRate)
{
    if (frame == 0 || frameRate <= 0.0)
        return frame == 0;
    return std::floor(static_cast<double>(frame) / frameRate) != std::floor(static_cast<double>(frame - 1) / frameRate);
}

IOUSBSimulatedSorrelDevice::StreamShape IOUSBSimulatedSorrelDevice::Shape() const
{
    const IOUSBSimulatedReceiverInput& input = mInput;
    StreamShape shape;
    shape.width = input.activeWidth;
    shape.fieldLines = input.activeLines;
    shape.fields = input.interlaced ? 2 : 1;
    const int32_t frameLines = shape.fieldLines * shape.fields;
    const int32_t totalLines = std::max(input.totalLines, frameLines);
    // Lines outside the picture are split between the fields, with at least one per field.
    // Progressive 1080 of 1125 lines leaves 45.
    shape.blanking = std::max(1, (totalLines - frameLines) / shape.fields);
    shape.linesPerFrame = int64_t{shape.blanking + shape.fieldLines} * shape.fields;
    shape.frameRate = input.pixelClockKHz * 1000.0 / (double(input.totalPixels) * input.totalLines) *
                      (input.interlaced ? 0.5 : 1.0);
    // A pixel clock given in whole kHz is rounded: the source runs at the
    // standard rate it stands for (148352 kHz is 148.5 MHz / 1.001), and
    // its sound clock is locked to it.
    for (const double base : {1.0, 1000.0 / 1001.0}) {
        // Tries whole rates first, then whole rates over 1.001. 148352 kHz over 2200 by 1125 gives
        // 59.9402: 60 is about 1000 ppm away and fails the 100 ppm limit, 60000/1001 is about 2
        // ppm away and is taken.
        const double standard = std::round(shape.frameRate / base) * base;
        if (standard > 0.0 && std::fabs(shape.frameRate / standard - 1.0) < 100e-6) {
            shape.frameRate = standard;
            break;
        }
    }
    // Derived from linesPerFrame rather than the input's totalLines, so the frame rate holds even
    // where the split into fields changed the line count.
    shape.lineRate = shape.frameRate * static_cast<double>(shape.linesPerFrame);
    return shape;
}

// Queues one line, numbered from the stream's start, and then the sound due by its end. Lines must
// come in order, since mSamplesMade and the second mark carry over from one call to the next.
void IOUSBSimulatedSorrelDevice::AppendLine(const StreamShape& shape, int64_t line)
{
    const size_t lineBytes = static_cast<size_t>(2 * shape.width);
    if (!mBlankLine || mBlankLine->size() != lineBytes) {
        mBlankLine = std::make_shared<std::vector<uint8_t>>(lineBytes);
        for (size_t i = 0; i < lineBytes; i += 2) {
            (*mBlankLine)[i] = 16;
            (*mBlankLine)[i + 1] = 128;
        }
        for (std::shared_ptr<std::vector<uint8_t>>& kind : mLines)
            kind = std::make_shared<std::vector<uint8_t>>(lineBytes, 16);
        // Matches no frame number, so the next active line draws into the new buffers.
        mLinesFrame = -1;
    }
    const auto frame = static_cast<uint64_t>(line / shape.linesPerFrame);
    const int64_t within = line % shape.linesPerFrame;
    const int64_t fieldSpan = shape.blanking + shape.fieldLines;
    const auto field = static_cast<int32_t>(within / fieldSpan);
    const auto inField = static_cast<int32_t>(within % fieldSpan);
    const bool secondMark = StartsSecond(frame, shape.frameRate);
    if (within == 0 && secondMark) {
        // The sound marks the second from the frame's first line on.
        mMarkStart = mSamplesMade;
        mMarking = true;
    }
    const uint8_t fieldFlag = field == 1 ? kFieldFlag : 0;
    const std::shared_ptr<std::vector<uint8_t>>* bytes = &mBlankLine;
    uint8_t flags = static_cast<uint8_t>(kBlankingFlag | fieldFlag);
    if (inField >= shape.blanking) {
        const int32_t height = shape.fieldLines * shape.fields;
        if (mLinesFrame != static_cast<int64_t>(frame)) {
            mLinesFrame = static_cast<int64_t>(frame);
            mLineDrawn.fill(false);
        }
        const int32_t row = (inField - shape.blanking) * shape.fields + field;
        const bool markRow = secondMark && row >= kSecondMarkTop && row < kSecondMarkTop + kSecondMarkSize;
        // Four kinds of line cover the picture: 2 is added in the ramp's rows and 1 in the second
        // mark's rows. Row 900 of 1080 outside the mark is kind 2. A kind is drawn when first
        // needed and then shared by the frame's other rows of that kind.
        const size_t kind = (row >= height - height / 4 ? 2 : 0) + (markRow ? 1 : 0);
        if (!mLineDrawn[kind]) {
            // Lines of this kind from an earlier frame may still wait to be sent.
            if (mLines[kind].use_count() > 1)
                mLines[kind] = std::make_shared<std::vector<uint8_t>>(lineBytes);
            DrawLine(frame, row, shape.width, height, mLines[kind]->data(), secondMark);
            mLineDrawn[kind] = true;
        }
        bytes = &mLines[kind];
        flags = fieldFlag;
    }
    // A skipped frame loses its picture lines but still runs through the sound code below, so the
    // sound stays on time.
    if (!mSkippingFrame) {
        const uint8_t header[4] = {0xFF, 0x00, 0x00, flags};
        AppendOwn(header, 4);
        AppendShared(*bytes);
    }

    // The sound made by the end of this line, in packets of at most 255 frames.
    const auto due = static_cast<uint64_t>(std::floor(static_cast<double>(line + 1) * kAudioRate / shape.lineRate));
    while (mSamplesMade < due && mSoundToLeaveOut > 0) {
        // Sound left out of the stream: made, never sent.
        const uint64_t skipped = std::min(mSoundToLeaveOut, due - mSamplesMade);
        mSamplesMade += skipped;
        mSoundToLeaveOut -= skipped;
    }
    while (mSamplesMade < due) {
        const auto frames = static_cast<uint8_t>(std::min<uint64_t>(255, due - mSamplesMade));
        const uint8_t audioHeader[4] = {0xFF, 0x00, 0xFF, frames};
        AppendOwn(audioHeader, 4);
        for (uint8_t i = 0; i < frames; ++i, ++mSamplesMade) {
            const bool marked = mMarking && mSamplesMade >= mMarkStart && mSamplesMade - mMarkStart < kSecondMarkSamples;
            const auto sample = static_cast<uint16_t>(ToneSample(mSamplesMade, marked));
            // The same sample goes to both channels, low byte first.
            const uint8_t bytes4[4] = {static_cast<uint8_t>(sample), static_cast<uint8_t>(sample >> 8),
                                       static_cast<uint8_t>(sample), static_cast<uint8_t>(sample >> 8)};
            AppendOwn(bytes4, 4);
        }
    }
}

// Fills data for one bus interval and returns capacity, or 0 when the interval carries nothing:
// during a stall, with an unusable format, or while less than a full buffer is queued. Without an
// input it sends zeros.
uint32_t IOUSBSimulatedSorrelDevice::Send(uint8_t* data, uint32_t capacity, uint64_t busFrame)
{
    std::lock_guard<std::mutex> lock(mStreamMutex);
    if (!mHasInput) {
        std::memset(data, 0, capacity);
        return capacity;
    }
    constexpr double kBusFrameSeconds = 125e-6;
    if (!mStreamStarted) {
        mStreamStarted = true;
        mBaseBusFrame = busFrame;
        mBaseSeconds = 0.0;
    }
    const auto clockAt = [this](uint64_t frame) {
        return mBaseSeconds + static_cast<double>(frame - mBaseBusFrame) * kBusFrameSeconds * (1.0 + mClockOffsetPPM * 1e-6);
    };
    // Moves the clock's base to this interval before the rate changes, so time goes on from the
    // value already reached. At 100 ppm, 8000 bus frames read as 1.0001 s. The order check keeps
    // the unsigned frame difference from wrapping.
    if (mNextClockOffsetPPM != mClockOffsetPPM && busFrame >= mBaseBusFrame) {
        mBaseSeconds = clockAt(busFrame);
        mBaseBusFrame = busFrame;
        mClockOffsetPPM = mNextClockOffsetPPM;
    }
    const StreamShape shape = Shape();
    if (shape.linesPerFrame <= 0 || shape.lineRate <= 0.0)
        return 0;
    const double seconds = clockAt(busFrame);
    while (!mScheduled.empty() && mScheduled.front().at <= seconds) {
        ApplyDisturbance(mScheduled.front(), seconds);
        mScheduled.erase(mScheduled.begin());
    }
    // A stall asked for without a known time starts here, at the first interval that reaches this
    // point.
    if (mStallFor > 0.0 && mStallUntil < 0.0)
        mStallUntil = seconds + mStallFor;
    if (mStallUntil >= 0.0) {
        // A stalled delivery: nothing goes out, and what the device makes
        // meanwhile is lost once it is more than its buffer holds.
        if (seconds < mStallUntil)
            return 0;
        mStallUntil = -1.0;
        mStallFor = 0.0;
    }
    // The lines the device's clock has passed by the end of this interval.
    const auto due = static_cast<int64_t>(std::floor(clockAt(busFrame + 1) * shape.lineRate));
    // A host that stopped reading for a while (a restart of its reads) finds
    // the device at its current frame.
    if (due - mLinesMade > 2 * shape.linesPerFrame) {
        ClearPending();
        // Goes back to the first line of the current frame, so the host sees a frame from its top:
        // with 1125 lines per frame, due 3000 gives 2250. The sample count is set to match that
        // line, which keeps sound and picture together.
        mLinesMade = due - due % shape.linesPerFrame;
        mSamplesMade = static_cast<uint64_t>(std::floor(static_cast<double>(mLinesMade) * kAudioRate / shape.lineRate));
        mMarking = false;
    }
    // A picture format the bandwidth cannot carry (4K at 30 in the lowest
    // class) loses whole pictures: a frame that starts while a frame's worth
    // still waits to be sent goes out as its sound alone.
    const size_t frameBytes = static_cast<size_t>(shape.linesPerFrame) * static_cast<size_t>(2 * shape.width + 4);
    // With 1080p at 59.94 an interval is worth about 8.43 lines, so due reads 8, 16 and 25 after
    // the first three and the loop makes 8, 8 and 9 lines.
    while (mLinesMade < due) {
        if (mLinesMade % shape.linesPerFrame == 0) {
            // Decided at a frame's first line and kept until the next, so a frame goes out with
            // its whole picture or none of it. For 1080p, frameBytes is 1125 * 3844 = 4324500.
            mSkippingFrame = mPendingSize > frameBytes;
            if (mPicturesToLeaveOut > 0) {
                --mPicturesToLeaveOut;
                mSkippingFrame = true;
            }
        }
        AppendLine(shape, mLinesMade++);
    }
    // Whole packets only: what is not a packet yet waits for the next interval.
    if (mPendingSize < capacity)
        return 0;
    size_t written = 0;
    // mPendingSize covers at least capacity here, so the queue cannot run empty inside the loop. A
    // piece cut off by the end of the buffer stays in front, and mPieceOffset remembers how far it
    // was sent.
    while (written < capacity) {
        Piece& piece = mPieces.front();
        if (mPieceOffset < piece.ownBytes) {
            const size_t count = std::min<size_t>(piece.ownBytes - mPieceOffset, capacity - written);
            std::memcpy(data + written, mPendingBytes.data() + mPendingBytesOffset + mPieceOffset, count);
            written += count;
            mPieceOffset += count;
        }
        const size_t lineBytes = piece.line ? piece.line->size() : 0;
        // Room left in the buffer means the piece's own bytes are all out, so the subtraction
        // below cannot go under zero.
        if (written < capacity && mPieceOffset < piece.ownBytes + lineBytes) {
            const size_t at = mPieceOffset - piece.ownBytes;
            const size_t count = std::min(lineBytes - at, capacity - written);
            std::memcpy(data + written, piece.line->data() + at, count);
            written += count;
            mPieceOffset += count;
        }
        if (mPieceOffset == piece.ownBytes + lineBytes) {
            mPendingBytesOffset += piece.ownBytes;
            mPieceOffset = 0;
            mPieces.pop_front();
        }
    }
    mPendingSize -= capacity;
    // Sent bytes are removed once they make up half of the vector, which spares moving the rest at
    // each interval. mPieceOffset counts from the start of the front piece and needs no change.
    if (mPendingBytesOffset >= mPendingBytes.size() / 2) {
        mPendingBytes.erase(mPendingBytes.begin(), mPendingBytes.begin() + static_cast<ptrdiff_t>(mPendingBytesOffset));
        mPendingBytesOffset = 0;
    }
    return capacity;
}
