/*
 * Opens a USB capture device, polls its board for the incoming signal, streams its isochronous
 * data and sends it picture, sound and EDID settings. The polling thread publishes formats and
 * signal; StartStreaming picks a bandwidth from that signal, builds a reader client and its
 * reader, and RunStreamingLoop runs the reads on the calling thread's run loop. mDeviceMutex keeps
 * the board's transfers apart, mRetiredMutex covers the changes of reader and client, and the
 * polling thread holds mPollingMutex while it runs. Teardown goes from reads to polling to parser
 * tasks to board to interfaces, since each of them uses what follows it.
 */
#include "engine/usb/KTAVSorrelRTUSBDevice.h"

#include "engine/buffers/KTAVFourCC.h"
#include "engine/devices/IOKitUSBHelpers.h"
#include "engine/devices/KTAVDeviceCapabilitiesDatabase.h"
#include "engine/usb/CUSBMultiReaderIsochSorrelRT.h"
#include "engine/usb/KTAVSorrelRTReaderClient.h"
#include "engine/usb/SorrelRTBoard.h"
#include "engine/usb/SorrelRTUSBInterface.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/iokit/IOUSBDeviceInterface.h"
#include "platform/foundation/NSLog.h"
#include "platform/iokit/IOUSBInterfaceInterface.h"
#include "platform/posix/PosixReadRegularFile.h"
#include "portable-core/base/NoxSleep.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int kThreadStopTimeoutMs = 10000;
constexpr uint8_t kStreamingPipe = 1;
// A read spans this many intervals: at 0x8000 bytes per interval it is 160 * 32768 = 5242880
// bytes.
constexpr int32_t kReadIntervals = 160;
constexpr uint8_t kUSB3Speed = 3;
// Both the EDID read from the device and the one in the file must begin with these bytes before
// anything is written.
constexpr uint8_t kEDIDHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// What PollOnce publishes without a board; with one, only the sample rate is replaced.
KTAVAudioFormat DefaultAudioFormat()
{
    return KTAVAudioFormat(48000, 2, KTAVAudioSampleTypeFloat, 0, false);
}

// Keeps the low 32 bits before clamping, so a wider value wraps instead of saturating: 2^32 + 130
// counts as 130.
int32_t ClampLow32(int64_t value, int32_t low, int32_t high)
{
    return std::clamp(static_cast<int32_t>(static_cast<uint32_t>(value)), low, high);
}

} // namespace

KTAVSorrelRTUSBDevice::KTAVSorrelRTUSBDevice(const KTAVDeviceIdentity& identity, uint32_t ioService)
    : KTAVUSBDeviceInterface(kFriendlyName, identity, ioService)
{
}

KTAVSorrelRTUSBDevice::~KTAVSorrelRTUSBDevice()
{
    // Never leave a streaming or open object behind: the reads, the polling
    // thread and the parser tasks all reach into it.
    StopStreaming();
    Close();
}

// Open and close.

KTAVResult KTAVSorrelRTUSBDevice::Open()
{
    // A repeated Open starts from nothing: a failed one left its objects,
    // and a successful one its threads.
    StopStreaming();
    // Before mDeviceMutex is taken: a polling pass needs that mutex, and StopPolling waits for the
    // pass to end, so holding it here would deadlock.
    StopPolling();
    DropRetiredReaderClients();

    CNoxThreadMutexLocker locker(mDeviceMutex);
    ReleaseObjectsLocked();

    mDevice = IOKit::OpenUSBDevice(GetIOService(), true);
    // From here on a failed step returns with the objects opened so far still in their members;
    // the next Open or Close releases them.
    if (mDevice == nullptr)
        return KTAVResult(KTAVResult::ErrNotInitialized, "the device cannot be opened");

    uint8_t speed = 0;
    // Only a speed that was read and is too low refuses the device; when the query itself fails,
    // opening goes on.
    if (IOKit::GetUSBDeviceSpeed(mDevice, speed) == kIOReturnSuccess && speed < kUSB3Speed)
        return KTAVResult(KTAVResultKind::Foreign, 1, "the device runs below USB 3");

    const io_service_t streamingService = IOKit::FindUSBInterface(mDevice, 0);
    const io_service_t secondService = IOKit::FindUSBInterface(mDevice, 1);
    // Neither interface is opened unless both were found, as the board needs the pair.
    if (streamingService != 0 && secondService != 0) {
        mStreamingInterface = IOKit::OpenUSBInterface(streamingService, 0, true);
        mSecondInterface = IOKit::OpenUSBInterface(secondService, 0, true);
    }
    // The service references are only needed for opening, so they are given back on success and
    // failure alike, also when just one was found.
    if (streamingService != 0)
        IOObjectRelease(streamingService);
    if (secondService != 0)
        IOObjectRelease(secondService);
    if (mStreamingInterface == nullptr || mSecondInterface == nullptr)
        return KTAVResult(KTAVResult::ErrNotInitialized, "an interface cannot be opened");

    mUSBInterface = std::make_shared<SorrelRTUSBInterface>(mStreamingInterface, mSecondInterface);
    mBoard = std::make_shared<SorrelRTBoard>(mUSBInterface);
    // A board that fails its start is kept: the failure shows in
    // IsDeviceReady, not in the result.
    mBoard->Start();

    // Started last, with mDeviceMutex still held: the first pass waits there until Open returns
    // and so finds the board complete.
    mPollingThread.Start(&KTAVSorrelRTUSBDevice::FormatPollingThread, this, kPollingThreadName);
    return KTAVResult(KTAVResult::Ok);
}

void KTAVSorrelRTUSBDevice::Close()
{
    // Reads must not outlive the interfaces they run on.
    StopStreaming();
    StopPolling();
    // Parse tasks still queued read the board's chip context: they end
    // before the board goes.
    std::shared_ptr<KTAVSorrelRTReaderClient> client;
    {
        CNoxThreadMutexLocker streamLocker(mRetiredMutex);
        // Moved out under the lock but destroyed after it, because ending the client's parser
        // queue can take a while and other users of mRetiredMutex should not wait for that.
        client = std::move(mReaderClient);
        mReaderClient.reset();
    }
    client.reset();
    DropRetiredReaderClients();

    CNoxThreadMutexLocker locker(mDeviceMutex);
    ReleaseObjectsLocked();
}

// The caller holds mDeviceMutex. Releases in the reverse order of Open, the board first because it
// still talks through the interfaces. The null checks let it run after a partial Open and more
// than once.
void KTAVSorrelRTUSBDevice::ReleaseObjectsLocked()
{
    if (mBoard) {
        mBoard->Stop();
        mBoard.reset();
    }
    mUSBInterface.reset();
    if (mSecondInterface != nullptr) {
        IOKit::CloseUSBInterface(mSecondInterface);
        mSecondInterface = nullptr;
    }
    if (mStreamingInterface != nullptr) {
        IOKit::CloseUSBInterface(mStreamingInterface);
        mStreamingInterface = nullptr;
    }
    if (mDevice != nullptr) {
        IOKit::CloseUSBDevice(mDevice);
        mDevice = nullptr;
    }
}

// Must be called without mDeviceMutex and not from the polling thread, since it waits for the
// current pass and its sleep to end.
void KTAVSorrelRTUSBDevice::StopPolling()
{
    if (!mPollingThread.IsRunning())
        return;
    mPollingThread.RequestStop();
    {
        // The polling thread holds this mutex until its loop has ended.
        CNoxThreadMutexLocker wait(mPollingMutex);
    }
    // The loop is over by now, or a thread that had not yet reached the mutex sees the request at
    // its first test, so the timeout covers little more than the thread's exit.
    mPollingThread.Stop(kThreadStopTimeoutMs, true, false);
}

bool KTAVSorrelRTUSBDevice::IsPolling()
{
    return mPollingThread.IsRunning();
}

bool KTAVSorrelRTUSBDevice::IsDeviceReady()
{
    CNoxThreadMutexLocker locker(mDeviceMutex);
    // False before Open and after Close as well as for a board that failed its start.
    return mBoard && mBoard->GetState() != kSorrelRTBoardFailed;
}

std::shared_ptr<SorrelRTBoard> KTAVSorrelRTUSBDevice::GetBoard()
{
    CNoxThreadMutexLocker locker(mDeviceMutex);
    // The caller's reference keeps the object alive past a Close, but the board has been stopped
    // by then.
    return mBoard;
}

std::string KTAVSorrelRTUSBDevice::GetFirmwareVersionString() const
{
    // The board has no lock of its own; the polling pass uses it too.
    CNoxThreadMutexLocker locker(mDeviceMutex);
    return mBoard ? mBoard->GetFirmwareVersionString() : std::string();
}

// Signal polling.

int64_t KTAVSorrelRTUSBDevice::FormatPollingThread(void* user)
{
    auto* device = static_cast<KTAVSorrelRTUSBDevice*>(user);
    // Held for the whole run, not per pass: StopPolling takes it to learn that the loop has ended.
    CNoxThreadMutexLocker locker(device->mPollingMutex);
    while (!device->mPollingThread.IsStopRequested()) {
        device->PollOnce();
        // Clients replaced by StartStreaming are destroyed here, so the wait for their parser
        // queues falls on this thread and not on the one starting a stream.
        device->DropRetiredReaderClients();
        // Tested again so that a stop requested during the pass does not cost another sleep.
        if (!device->mPollingThread.IsStopRequested())
            SleepMilliseconds(kPollingPeriodMs);
    }
    return 0;
}

void KTAVSorrelRTUSBDevice::PollOnce()
{
    // Without a board these defaults are what gets compared and published, which reads as no
    // signal.
    SignalInfo signal;
    KTAVVideoFormat videoFormat;
    KTAVAudioFormat audioFormat = DefaultAudioFormat();
    {
        CNoxThreadMutexLocker locker(mDeviceMutex);
        if (mBoard) {
            const KX200_SignalInfo info = mBoard->GetSignalInfo();
            const int32_t rate = mBoard->GetAudioSampleRate();
            videoFormat.mFourCC = KTAVMakeFourCC("YUY2");
            videoFormat.mBitsPerPixel = 16;
            // YUY2 takes two bytes per pixel, so a width of 1920 gives a stride of 3840.
            videoFormat.mStride = 2 * info.width;
            videoFormat.mWidth = info.width;
            videoFormat.mHeight = info.height;
            videoFormat.mFrameRate = info.frameRate;
            videoFormat.mFullRange = false;
            audioFormat.SetSampleRate(static_cast<uint32_t>(rate));
            // A signal counts as present only when both dimensions are known.
            signal.mPresent = info.width != 0 && info.height != 0;
            signal.mWidth = info.width;
            signal.mHeight = info.height;
            signal.mFrameRate = info.frameRate;
            signal.mInterlacedMode = info.interlaced;
        }
    }
    // A frame rate that is no number never compares equal, so it counts as
    // a change.
    if (signal == GetSignalInfo())
        return;
    // The formats first: told of the signal before them, an observer (the
    // unit starts streaming on the news) would read the previous signal's
    // formats and set the stream up with them.
    SetVideoFormat(videoFormat);
    SetAudioFormat(audioFormat);
    SetSignalInfo(signal);
    std::shared_ptr<KTAVSorrelRTReaderClient> client;
    {
        CNoxThreadMutexLocker locker(mRetiredMutex);
        // Copied so that SetFormat, which takes the client's own lock, runs without mRetiredMutex;
        // the reference keeps the client alive if a new stream replaces it meanwhile.
        client = mReaderClient;
    }
    if (client)
        client->SetFormat(signal, static_cast<int32_t>(GetAudioFormat().GetSampleRate()));
}

// Swaps the list out under the lock and destroys the clients outside it, as each one has to end
// its parser queue first.
void KTAVSorrelRTUSBDevice::DropRetiredReaderClients()
{
    std::vector<std::shared_ptr<KTAVSorrelRTReaderClient>> retired;
    {
        CNoxThreadMutexLocker locker(mRetiredMutex);
        retired.swap(mRetiredReaderClients);
    }
    retired.clear();
}

// Streaming.

KTAVSorrelRTUSBDevice::Bandwidth KTAVSorrelRTUSBDevice::BandwidthFor(const SignalInfo& signal)
{
    Bandwidth bandwidth;
    // Rounded to whole frames: 59.94 becomes 60, and 29.97 becomes 30.
    const auto rate = static_cast<int64_t>(signal.mFrameRate + 0.5);
    // In 64 bits: the 32-bit product overflows (undefined, and a negative
    // rate selects no bandwidth) for the largest signals.
    int64_t dataRate = static_cast<int64_t>(signal.mWidth) * signal.mHeight * rate * 2;
    // An interlaced signal carries half the lines per picture period: 1920 x 1080 at 60 drops from
    // 248832000 to 124416000 bytes per second, and so from setting 2 to setting 1.
    if (signal.mInterlacedMode != 0)
        dataRate >>= 1;
    bandwidth.dataRate = dataRate;
    // A signal without a size gives rate 0 and gets setting 0, the one StopStreaming also returns
    // to.
    if (dataRate <= 0) {
        bandwidth.alternateSetting = 0;
        bandwidth.bytesPerInterval = 0;
    } else if (dataRate >= 131080000 && dataRate <= 262151999) {
        bandwidth.alternateSetting = 2;
        bandwidth.bytesPerInterval = 0x8000;
    } else if (dataRate >= 262152000 && dataRate <= kMaximumDataRate) {
        bandwidth.alternateSetting = 3;
        bandwidth.bytesPerInterval = 0xC000;
    } else {
        // Takes the rates below 131080000, such as 1280 x 720 at 60 with 110592000 bytes per
        // second.
        bandwidth.alternateSetting = 1;
        bandwidth.bytesPerInterval = 0x4000;
    }
    return bandwidth;
}

KTAVResult KTAVSorrelRTUSBDevice::StartStreaming(VideoBufferProvider videoProvider, AudioBufferProvider audioProvider,
                                                 MediaBufferDeliverer deliverer)
{
    // A second start would replace the reader whose reads are in flight;
    // no stop could reach them then.
    if (IsStreaming())
        return KTAVResult(KTAVResult::OkNoDataChanged);
    // One snapshot serves both the bandwidth and the client's first parser, so the two agree even
    // if the polling thread publishes a new signal meanwhile.
    const SignalInfo signal = GetSignalInfo();
    const Bandwidth bandwidth = BandwidthFor(signal);

    IOUSBInterfaceInterface* streaming = nullptr;
    IOUSBDeviceInterface* device = nullptr;
    std::shared_ptr<SorrelRTBoard> board;
    {
        CNoxThreadMutexLocker locker(mDeviceMutex);
        streaming = mStreamingInterface;
        device = mDevice;
        board = mBoard;
    }
    // Not open: there is no interface to read and no board to stream from.
    if (streaming == nullptr || !board)
        return KTAVResult(KTAVResult::ErrNotInitialized, "the device is not open");

    // Selected before the reader is made, because the setting decides which pipes the interface
    // has and how much they carry per interval.
    streaming->SetAlternateInterface(bandwidth.alternateSetting);
    auto client = std::make_shared<KTAVSorrelRTReaderClient>(board->GetChipContext(),
                                                             bandwidth.bytesPerInterval * kReadIntervals);
    // This call takes no client lock, so it has to come before the client is stored in
    // mReaderClient, where the polling thread can reach it.
    client->SetInitialFormat(signal, static_cast<int32_t>(GetAudioFormat().GetSampleRate()));
    // The callbacks go to the client, which delivers the buffers itself; that is why the base
    // class is started with null ones below.
    client->mVideoBufferProvider = std::move(videoProvider);
    client->mAudioBufferProvider = std::move(audioProvider);
    client->mDeliverer = std::move(deliverer);
    // Cleared before the reader gets its address and before the loop can run; left set by the last
    // stop, it would make RunStreamingLoop return at once.
    mStopping = false;
    auto reader = std::make_shared<CUSBMultiReaderIsochSorrelRT>(client, device, streaming, &mReadStatistics,
                                                                 &mStopping, kStreamingPipe,
                                                                 bandwidth.bytesPerInterval);
    {
        CNoxThreadMutexLocker locker(mRetiredMutex);
        // The previous client may still have parse tasks queued, so it is set aside for
        // DropRetiredReaderClients instead of being destroyed here under the lock.
        if (mReaderClient)
            mRetiredReaderClients.push_back(std::move(mReaderClient));
        mReaderClient = client;
        // Stored before the base class starts streaming, since RunStreamingLoop takes the reader
        // from this member and fails without one.
        mMultiReader = reader;
    }
    KTAVResult result = KTAVUSBDeviceInterface::StartStreaming(nullptr, nullptr, nullptr);
    if (result.Succeeded()) {
        // The board has no lock of its own: its transfers would interleave
        // with a polling pass's.
        CNoxThreadMutexLocker locker(mDeviceMutex);
        if (mBoard)
            mBoard->SetStreamingLED(1);
    }
    return result;
}

// Blocks its thread while the reads run. Their completions arrive through the interface's event
// source, which therefore has to be on this thread's run loop before the first read starts.
KTAVResult KTAVSorrelRTUSBDevice::RunStreamingLoop()
{
    if (mStopping)
        return KTAVResult(KTAVResult::OkNoDataChanged);
    std::shared_ptr<CUSBMultiReaderIsochSorrelRT> reader;
    {
        CNoxThreadMutexLocker locker(mRetiredMutex);
        // The local reference keeps the reader alive for the whole loop, even after StopStreaming
        // lets go of the member.
        reader = mMultiReader;
    }
    IOUSBInterfaceInterface* streaming = mStreamingInterface;
    if (!reader || streaming == nullptr)
        return KTAVResult(KTAVResult::ErrNotInitialized);
    CFRunLoopSourceRef source = streaming->GetInterfaceAsyncEventSource();
    // A source made here carries a reference of this loop's own.
    const bool created = source == nullptr;
    if (created && streaming->CreateInterfaceAsyncEventSource(&source) != kIOReturnSuccess)
        return KTAVResult(KTAVResult::ErrUnknown, "no event source");
    if (source == nullptr)
        return KTAVResult(KTAVResult::ErrUnknown, "no event source");
    KTAVResult result(KTAVResult::Ok);
    CFRunLoopAddSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    // Tested a second time because a stop may have come during the setup above; its abort would
    // then have found no reads to end, and starting them now would leave them running.
    if (!mStopping) {
        if (reader->Start() != 0)
            result = KTAVResult(KTAVResult::ErrUnknown, "the reads cannot start");
        else
            CFRunLoopRun();
    }
    CFRunLoopRemoveSource(CFRunLoopGetCurrent(), source, kCFRunLoopDefaultMode);
    // Only a source created here is released; one the interface already had is borrowed.
    if (created)
        CFRelease(source);
    return result;
}

// Works without a running stream too, as Open, Close and the destructor call it regardless. The
// flag is set before the abort, so that a loop still setting up does not start reads after it.
void KTAVSorrelRTUSBDevice::StopStreaming()
{
    mStopping = true;
    std::shared_ptr<CUSBMultiReaderIsochSorrelRT> reader;
    {
        CNoxThreadMutexLocker locker(mRetiredMutex);
        reader = mMultiReader;
    }
    // Aborted through a copy, outside mRetiredMutex, so that the lock is not held while the reads
    // end.
    if (reader)
        reader->AbortReads(true);
    {
        CNoxThreadMutexLocker locker(mDeviceMutex);
        if (mBoard)
            mBoard->SetStreamingLED(0);
    }
    KTAVUSBDeviceInterface::StopStreaming();
    {
        CNoxThreadMutexLocker locker(mRetiredMutex);
        // Only the reader goes. mReaderClient stays, with parse tasks perhaps still queued, until
        // the next StartStreaming retires it or Close destroys it.
        mMultiReader.reset();
    }
    reader.reset();
    CNoxThreadMutexLocker locker(mDeviceMutex);
    // Last, once the reads are over: setting 0 gives up the pipe they ran on and its reserved bus
    // bandwidth.
    if (mStreamingInterface != nullptr)
        mStreamingInterface->SetAlternateInterface(0);
}

void KTAVSorrelRTUSBDevice::ResetReaderTiming()
{
    std::shared_ptr<KTAVSorrelRTReaderClient> client;
    {
        CNoxThreadMutexLocker locker(mRetiredMutex);
        client = mReaderClient;
    }
    if (client)
        client->ResetTiming();
}

// Source settings and the default EDID.

std::vector<KTAVSorrelRTUSBDevice::SettingsCommand>
KTAVSorrelRTUSBDevice::SettingsCommandsFor(const KTAVEngineSourceSettings& previous,
                                           const KTAVEngineSourceSettings& settings)
{
    // Only builds the list of differences and touches no device; ApplySourceSettings sends the
    // commands in this order.
    std::vector<SettingsCommand> commands;
    // Previous settings without an ID mean none were applied yet, so each value is sent whether it
    // differs or not.
    const bool first = previous.mID.empty();
    // Only a change to mode 2 does something; leaving it sends no command.
    if ((first || settings.mEDIDMode != previous.mEDIDMode) && settings.mEDIDMode == 2)
        commands.push_back({SettingsCommand::DefaultEDID, 0.0});

    const bool lineIn = settings.mAudioInput == 2;
    // Compares whether line in is selected, not the raw values, so a change between two other
    // inputs sends nothing.
    if (first || lineIn != (previous.mAudioInput == 2))
        commands.push_back({SettingsCommand::SelectInput, lineIn ? 1.0 : 0.0});

    // The volume of the selected input; a change of the input alone sends
    // no gain.
    const int64_t volume = lineIn ? settings.mAudioInputVolumeLineIn : settings.mAudioInputVolumeHDMI;
    const int64_t previousVolume = lineIn ? previous.mAudioInputVolumeLineIn : previous.mAudioInputVolumeHDMI;
    if (first || volume != previousVolume) {
        // 128 is the neutral volume, sent as gain 0. Line in ends up between -51 and 12, the other
        // input between -12 and 12: a volume of 100 gives -28 on line in but is raised to 116, and
        // so -12, on the other.
        const int32_t clamped = lineIn ? ClampLow32(volume, 77, 140) : ClampLow32(volume, 116, 140);
        commands.push_back({SettingsCommand::AudioGain, static_cast<double>(clamped - 128)});
    }

    const KTAVEnginePictureSettings& now = settings.mPictureSettings;
    const KTAVEnginePictureSettings& before = previous.mPictureSettings;
    // Shifts the signed setting into the byte the board takes: 0 becomes 128, and -200 is clamped
    // to -128 and becomes 0. The comparison uses the values before clamping.
    const auto picture = [&](SettingsCommand::Kind kind, int64_t value, int64_t old) {
        if (first || value != old)
            commands.push_back({kind, static_cast<double>(ClampLow32(value, -128, 127) + 128)});
    };
    picture(SettingsCommand::Brightness, now.mPictureBrightness, before.mPictureBrightness);
    picture(SettingsCommand::Contrast, now.mPictureContrast, before.mPictureContrast);
    picture(SettingsCommand::Hue, now.mPictureHue, before.mPictureHue);
    picture(SettingsCommand::Saturation, now.mPictureSaturation, before.mPictureSaturation);

    const int64_t range = settings.mVideoColorRange;
    // Any other range value is passed over, leaving the board as it is.
    if ((first || range != previous.mVideoColorRange) && (range == 0 || range == 34 || range == 257))
        commands.push_back({SettingsCommand::ColorRange, static_cast<double>(range)});
    return commands;
}

void KTAVSorrelRTUSBDevice::ApplySourceSettings(const KTAVEngineSourceSettings& settings)
{
    CNoxThreadMutexLocker locker(mDeviceMutex);
    // Has to be read before the base class stores the new settings, or there would be no
    // difference left to send.
    const KTAVEngineSourceSettings previous = GetSourceSettings();
    KTAVUSBDeviceInterface::ApplySourceSettings(settings);
    // Without a board the settings are stored, but nothing is sent.
    if (!mBoard)
        return;
    for (const SettingsCommand& command : SettingsCommandsFor(previous, settings)) {
        const auto value = static_cast<uint8_t>(command.value);
        switch (command.kind) {
        case SettingsCommand::DefaultEDID:
            ApplyDefaultEDID();
            break;
        case SettingsCommand::SelectInput:
            mBoard->SelectInput(4, command.value != 0.0);
            break;
        case SettingsCommand::AudioGain:
            mBoard->SetAudioGain(static_cast<float>(command.value));
            break;
        case SettingsCommand::Brightness:
            mBoard->SetBrightness(value);
            break;
        case SettingsCommand::Contrast:
            mBoard->SetContrast(value);
            break;
        case SettingsCommand::Hue:
            mBoard->SetHue(value);
            break;
        case SettingsCommand::Saturation:
            mBoard->SetSaturation(value);
            break;
        case SettingsCommand::ColorRange:
            // Taken from the command's own value, since 257 does not fit in a byte.
            mBoard->SetColorRange(static_cast<int64_t>(command.value));
            break;
        }
    }
}

std::string KTAVSorrelRTUSBDevice::DefaultEDIDPath(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

std::optional<std::string> KTAVSorrelRTUSBDevice::ReadDefaultEDIDFile(const std::string& path)
{
    std::string bytes;
    const int error = PosixReadRegularFile(path, bytes);
    // An empty file still counts as read; its length is for the caller to check.
    if (error == 0)
        return bytes;
    // A missing file or folder is an ordinary case and stays silent; other errors are logged. The
    // caller gets no bytes either way.
    if (error != ENOENT && error != ENOTDIR)
        NSLog("Could not read the default EDID %s: %s", path.c_str(), PosixReadFileErrorText(error).c_str());
    return std::nullopt;
}

// Runs with mDeviceMutex held by ApplySourceSettings. Writes the EDID only when the device's
// differs in the parts compared below, so a device that already matches is not written again.
void KTAVSorrelRTUSBDevice::ApplyDefaultEDID()
{
    if (mEDIDConsidered)
        return;
    // Set before anything can fail, so an attempt that returns early below is not repeated by a
    // later settings change.
    mEDIDConsidered = true;

    KTAVDeviceCapabilitiesDatabase& database = KTAVDeviceCapabilitiesDatabase::GetInstance();
    auto capabilities = std::make_shared<KTAVDeviceCapabilitiesVideoCapture>();
    database.FindVideoCaptureCapabilities(GetDeviceIdentity(), capabilities);
    const std::string path = DefaultEDIDPath(database.GetFolder(), capabilities->mDefaultEDID);
    if (!mBoard)
        return;
    const std::optional<std::string> file = ReadDefaultEDIDFile(path);
    if (!file)
        return;

    uint8_t device[kEDIDBytes] = {};
    mBoard->ReadEDID(device);
    // The buffer starts zeroed, so a read that delivered nothing fails this test too, and a device
    // whose EDID cannot be recognised is left alone.
    if (std::memcmp(device, kEDIDHeader, sizeof kEDIDHeader) != 0)
        return;
    uint8_t wanted[kEDIDBytes] = {};
    // Checked before the copy, which takes exactly kEDIDBytes; anything beyond that in a longer
    // file is ignored.
    if (file->size() < kEDIDBytes)
        return;
    std::memcpy(wanted, file->data(), kEDIDBytes);
    if (std::memcmp(wanted, kEDIDHeader, sizeof kEDIDHeader) != 0)
        return;
    // A difference in the first block settles it, and both blocks are written. The extension is
    // looked at only when the first blocks are equal.
    if (std::memcmp(device, wanted, kEDIDBlockBytes) != 0) {
        mBoard->WriteEDID(wanted);
        return;
    }
    uint8_t deviceBlock[kEDIDBlockBytes] = {};
    uint8_t wantedBlock[kEDIDBlockBytes] = {};
    size_t deviceLength = 0;
    size_t wantedLength = 0;
    if (!FindVideoDataBlock(device + kEDIDBlockBytes, deviceBlock, &deviceLength) ||
        !FindVideoDataBlock(wanted + kEDIDBlockBytes, wantedBlock, &wantedLength))
        return;
    // The bytes of a valid EDID block add up to 0 modulo 256: if the others sum to 0x1F0, the
    // checksum byte is 0x10. A device block that fails this is rewritten even when its video data
    // matches.
    uint8_t sum = 0;
    for (size_t i = kEDIDBlockBytes; i < kEDIDBytes; ++i)
        sum = static_cast<uint8_t>(sum + device[i]);
    // The lengths are compared first, so the memcmp covers bytes that both blocks really have.
    if (sum != 0 || deviceLength != wantedLength || std::memcmp(deviceBlock, wantedBlock, deviceLength) != 0)
        mBoard->WriteEDID(wanted);
}

// Expects a CTA-861 extension block and copies the payload of its first video data block. False,
// with length 0, when there is none or it is empty. The output must have room for 31 bytes, the
// most a 5-bit length can give.
bool KTAVSorrelRTUSBDevice::FindVideoDataBlock(const uint8_t* block, uint8_t* output, size_t* length)
{
    *length = 0;
    // Byte 2 is the offset where the data blocks end. Read as signed, values from 128 up turn
    // negative and are refused, which keeps each offset in the loop inside the 128 bytes.
    const auto end = static_cast<int8_t>(block[2]);
    if (block[0] != 2 || block[1] != 3 || end < 5)
        return false;
    size_t offset = 4;
    while (offset < static_cast<size_t>(end)) {
        // The header byte holds the tag in its top three bits and the length in the low five: 0x47
        // is tag 2 with 7 bytes following.
        const uint8_t tag = block[offset] >> 5;
        const size_t blockLength = block[offset] & 0x1F;
        if (tag == 2) {
            // Only what lies inside the 128 bytes is taken.
            const size_t available = kEDIDBlockBytes - offset - 1;
            const size_t copied = std::min(blockLength, available);
            std::memcpy(output, block + offset + 1, copied);
            *length = copied;
            return copied != 0;
        }
        // The extra 1 is the header byte itself, so even a block of length 0 moves the search
        // forward and the loop ends.
        offset += blockLength + 1;
    }
    return false;
}
