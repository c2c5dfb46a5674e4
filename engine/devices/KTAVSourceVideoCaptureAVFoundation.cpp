/*
 * Captures a camera and a matching microphone through AVFoundation and sends the samples on as
 * engine buffers, video to output pin 0 and audio to pin 1. CreateOutputPins prepares the unit
 * without capturing; SetUnitState builds and starts the sessions on Running and stops them on
 * Paused. Samples arrive on one serial queue and pass from the delegate through the gate to
 * DispatchSampleBuffer, which picks the video or audio handler. Where both mutexes are needed, the
 * gate's is taken before the unit's own. Deinit closes the gate first and then waits for the
 * queues to empty.
 */
#include "engine/devices/KTAVSourceVideoCaptureAVFoundation.h"

#include "engine/buffers/KTAVAudioBuffer.h"
#include "engine/buffers/KTAVAudioFormat.h"
#include "engine/buffers/KTAVBufferGPU.h"
#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVGPUMetal.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/buffers/Metal_GPUBuffer.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCMapBuilder.h"
#include "engine/devices/KTAVSourceVideoCaptureAVFoundationSampleBufferDelegate.h"
#include "engine/manager/KTAVManager.h"
#include "engine/manager/KTAVManagerPlatformHooks.h"
#include "platform/avfoundation/AVCaptureAudioDataOutput.h"
#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/avfoundation/AVCaptureSession.h"
#include "platform/avfoundation/AVCaptureVideoDataOutput.h"
#include "platform/corevideo/CVBuffer.h"
#include "platform/corevideo/CVImageBuffer.h"
#include "platform/dispatch/Dispatch.h"
#include "portable-core/base/KTAVAssertionFailed.h"
#include "portable-core/threads/CNoxThreadMutex.h"
#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char* const kFriendlyName = "KTAVSourceVideoCaptureAVFoundation";
const char* const kQueueLabel = "KTAVSourceVideoCaptureAVFoundation";
// These two values serve both as the settings asked of the audio output and as the format assumed
// before the first sample; a sample that differs replaces the format in OnAudioSampleBuffer.
constexpr uint32_t kAudioSampleRate = 48000;
constexpr uint32_t kAudioChannels = 2;
constexpr int32_t kColor601 = 601;
constexpr int32_t kColor709 = 709;
constexpr int32_t kColor2020 = 2020;

AVCaptureSettings AudioSettings()
{
    // OnAudioSampleBuffer copies the bytes unconverted into a float buffer and drops
    // non-interleaved samples, so it depends on the float and interleaving settings here. A stereo
    // frame is 2 * 4 = 8 bytes.
    return {{AVFormatIDKey, kAudioFormatLinearPCM}, {AVLinearPCMIsFloatKey, true},
            {AVLinearPCMIsBigEndianKey, false},     {AVLinearPCMBitDepthKey, 32},
            {AVLinearPCMIsNonInterleaved, false},   {AVNumberOfChannelsKey, kAudioChannels},
            {AVSampleRateKey, kAudioSampleRate}};
}

// The first audio port of a fresh input of the device; input errors are not
// reported.
AVCaptureInputPortPtr FirstAudioPort(const AVCaptureDevicePtr& device, AVCaptureDeviceInputPtr* inputOut)
{
    AVCaptureDeviceInputPtr input = AVCaptureDeviceInput::deviceInputWithDevice(device, nullptr);
    if (!input)
        return nullptr;
    // The first audio port ends the search. inputOut is written only together with a found port,
    // so a null result leaves the caller's pointer as it was.
    for (const AVCaptureInputPortPtr& port : input->ports()) {
        if (port->mediaType() == AVMediaTypeAudio) {
            *inputOut = input;
            return port;
        }
    }
    return nullptr;
}

// The three members belong together: the port is one of the input's ports and the input was opened
// on the device. A null port means that nothing was found.
struct Companion {
    AVCaptureDevicePtr device;
    AVCaptureDeviceInputPtr input;
    AVCaptureInputPortPtr port;
};

// Linked devices (the last that yields a port), then devices of similar
// name (the first), then the system's default audio device.
Companion FindCompanionAudioDevice(const AVCaptureDevicePtr& video)
{
    Companion found;
    for (const AVCaptureDevicePtr& linked : video->linkedDevices()) {
        AVCaptureDeviceInputPtr input;
        // There is no early exit, so a later linked device that has an audio port replaces an
        // earlier one.
        if (AVCaptureInputPortPtr port = FirstAudioPort(linked, &input))
            found = {linked, input, port};
    }
    if (found.port)
        return found;
    const std::string& name = video->localizedName();
    for (const AVCaptureDevicePtr& device : AVCaptureDevice::devices()) {
        // The camera itself is passed over: this search is made only after its own input has shown
        // no audio port.
        if (device->uniqueID() == video->uniqueID())
            continue;
        const std::string& other = device->localizedName();
        // rfind(x, 0) == 0 tests whether a string starts with x. A camera "Desk Cam" thus matches
        // "Desk Cam Audio", and a camera "Desk Cam Video" matches "Desk Cam", but "Desk Cam Video"
        // and "Desk Cam Audio" do not match each other.
        const bool similar = other == name || other.rfind(name, 0) == 0 || name.rfind(other, 0) == 0;
        if (!similar)
            continue;
        AVCaptureDeviceInputPtr input;
        if (AVCaptureInputPortPtr port = FirstAudioPort(device, &input))
            return {device, input, port};
    }
    // The last resort need not have anything to do with the camera; it is simply the input the
    // system prefers.
    if (AVCaptureDevicePtr fallback = AVCaptureDevice::defaultDeviceWithMediaType(AVMediaTypeAudio)) {
        AVCaptureDeviceInputPtr input;
        if (AVCaptureInputPortPtr port = FirstAudioPort(fallback, &input))
            return {fallback, input, port};
    }
    return {};
}

int32_t ColorValueOf(CVPixelBufferRef pixelBuffer, int32_t current)
{
    // The attachment is borrowed, not retained, so there is nothing to release here. A frame
    // without a matrix, or with one not listed below, keeps the value of earlier frames.
    CFTypeRef matrix = CVBufferGetAttachment(pixelBuffer, kCVImageBufferYCbCrMatrixKey, nullptr);
    if (matrix == nullptr)
        return current;
    if (CFEqual(matrix, kCVImageBufferYCbCrMatrix_ITU_R_601_4))
        return kColor601;
    if (CFEqual(matrix, kCVImageBufferYCbCrMatrix_ITU_R_709_2))
        return kColor709;
    if (CFEqual(matrix, kCVImageBufferYCbCrMatrix_ITU_R_2020))
        return kColor2020;
    return current;
}

} // namespace

// What the delegate's callback reaches the unit through. Deinit and the
// destructor clear unit under mutex, so a sample still queued or arriving
// afterwards finds none; the handlers run under the same mutex.
struct KTAVSourceVideoCaptureAVFoundationGate {
    // Held for the whole of a sample handler, so clearing unit also waits for a handler that is
    // still running.
    CNoxThreadMutex mutex{true};
    // A plain pointer on purpose of ownership: the unit keeps the delegate, whose callback keeps
    // the gate, so an owning pointer here would close a circle and the unit would not be
    // destroyed.
    KTAVSourceVideoCaptureAVFoundation* unit = nullptr;
};

struct KTAVSourceVideoCaptureAVFoundation::Impl {
    ~Impl()
    {
        for (dispatch_queue_t queue : retiredQueues)
            dispatch_release(queue);
        dispatch_release(captureQueue);
    }

    std::string devicePath;
    // Size and rate come from the device's active format at first; the size then follows the
    // frames that arrive. Its FourCC is the canvas's and decides which pixel format is requested,
    // not what a given buffer holds.
    KTAVVideoFormat videoFormat;
    int64_t gpuID = -1;
    AVCaptureDevicePtr device;
    AVCaptureDeviceFormatPtr activeFormat;
    AVCaptureDevicePtr audioDevice;
    AVCaptureSessionPtr mainCapture;
    // Set only when the sound comes from a companion device. A camera with its own audio port
    // delivers both kinds of sample through mainCapture.
    AVCaptureSessionPtr audioCapture;
    std::shared_ptr<AVCaptureVideoDataOutput> videoOutput;
    std::shared_ptr<AVCaptureAudioDataOutput> audioOutput;
    std::shared_ptr<KTAVSourceVideoCaptureAVFoundationSampleBufferDelegate> delegate;
    // Carries the reference from dispatch_queue_create, which stays with Impl until the
    // destructor. Deinit takes an additional one for the time it waits.
    dispatch_queue_t captureQueue = nullptr;
    // Queues of earlier set-ups, kept until Deinit has waited for them.
    std::vector<dispatch_queue_t> retiredQueues;
    KTAVAudioFormat audioFormat{kAudioSampleRate, kAudioChannels, KTAVAudioSampleTypeFloat, 0};
    // Recursive: serialises the sample handlers with Deinit and guards the
    // fields above.
    mutable CNoxThreadMutex mutex{true};
    std::shared_ptr<KTAVSourceVideoCaptureAVFoundationGate> gate =
        std::make_shared<KTAVSourceVideoCaptureAVFoundationGate>();
    // Atomic because GetDeviceError reads it without taking the mutex.
    std::atomic<int64_t> deviceError{0};
};

KTAVSourceVideoCaptureAVFoundation::KTAVSourceVideoCaptureAVFoundation(KTAVSourceCreationDescriptor descriptor,
                                                                       const KVCMap* properties)
    : KTAVSource(kFriendlyName, properties != nullptr ? properties : GetPropertyList(), descriptor, 2),
      mImpl(std::make_unique<Impl>())
{
    // The gate has to know the unit before a capture starts, since a callback that finds no unit
    // drops its sample.
    mImpl->gate->unit = this;
    const KTAVEngineSettings settings = KTAVManager::GetInstance()->GetEngineSettings();
    SetDevicePath(settings.primarySource.sourceDevicePath);
}

KTAVSourceVideoCaptureAVFoundation::~KTAVSourceVideoCaptureAVFoundation()
{
    if (GetUnitState() != KTAVUnitStateUninitialized)
        KTAVAssertionFailed();
    if (IsInitialized())
        KTAVSourceVideoCaptureAVFoundation::Deinit();
    {
        // Deinit does this too, but it returns early for a unit that is not initialised, so the
        // gate is closed here in either case before the members go.
        CNoxThreadMutexLocker locker(mImpl->gate->mutex);
        mImpl->gate->unit = nullptr;
    }
    StopCaptures();
}

const KVCMap* KTAVSourceVideoCaptureAVFoundation::GetPropertyList()
{
    using Unit = KTAVSourceVideoCaptureAVFoundation;
    // Built on the first call and shared by all units of the class. Rate, size and device error
    // have no setter because they report what the device gave.
    static const KVCMap* map =
        KVCMapBuilder<Unit>(KTAVSource::GetPropertyList())
            .Double(kKTAVPropVideoFramerateFps, KVCPropertyAccessReadOnly, nullptr, &Unit::GetVideoFramerate)
            .Size(kKTAVPropVideoSize, KVCPropertyAccessReadOnly, nullptr, &Unit::GetVideoSize)
            .String(kKTAVPropDevicePath, KVCPropertyAccessReadWrite, &Unit::SetDevicePath, &Unit::GetDevicePath)
            .Int(kKTAVPropDeviceIndex, KVCPropertyAccessReadWrite, &Unit::SetDeviceIndex, &Unit::GetDeviceIndex)
            .Int(kKTAVPropDeviceError, KVCPropertyAccessReadOnly, nullptr, &Unit::GetDeviceError)
            .Build();
    return map;
}

// Device choice and descriptive properties.

void KTAVSourceVideoCaptureAVFoundation::SetDevicePath(const std::string& path)
{
    CNoxThreadMutexLocker locker(mImpl->mutex);
    // The choice takes effect at the next set-up: SetUpCaptureSession reads the device when the
    // unit goes to Running, and sessions already running keep theirs.
    mImpl->devicePath = path;
    if (path.empty()) {
        mImpl->device.reset();
        return;
    }
    for (const AVCaptureDevicePtr& device : AVCaptureDevice::devices()) {
        if (device->uniqueID() != path)
            continue;
        mImpl->device = device;
        mImpl->activeFormat = device->activeFormat();
        double rate = 0.0;
        CMVideoDimensions size;
        if (mImpl->activeFormat) {
            // The first range decides, not the fastest: with ranges up to 30 and up to 60 fps, the
            // rate is 30. Without any range it stays 0.
            if (!mImpl->activeFormat->videoSupportedFrameRateRanges().empty())
                rate = mImpl->activeFormat->videoSupportedFrameRateRanges().front().maxFrameRate();
            size = CMVideoFormatDescriptionGetDimensions(mImpl->activeFormat->formatDescription());
        }
        // Taking the canvas FourCC here lets an NV12 canvas receive NV12 frames from the camera
        // later on.
        mImpl->videoFormat = KTAVVideoFormat(KTAVVideoFormat::MakeSize(size.width, size.height),
                                             KTAVManager::GetInstance()->GetCanvasFourCC(), 0, rate);
        return;
    }
}

std::string KTAVSourceVideoCaptureAVFoundation::GetDevicePath() const
{
    CNoxThreadMutexLocker locker(mImpl->mutex);
    return mImpl->devicePath;
}

// The device is chosen by path alone, so a written index is ignored and the getter answers 0.
void KTAVSourceVideoCaptureAVFoundation::SetDeviceIndex(int64_t) {}

int64_t KTAVSourceVideoCaptureAVFoundation::GetDeviceIndex() const
{
    return 0;
}

int64_t KTAVSourceVideoCaptureAVFoundation::GetDeviceError() const
{
    return mImpl->deviceError.load();
}

double KTAVSourceVideoCaptureAVFoundation::GetVideoFramerate() const
{
    CNoxThreadMutexLocker locker(mImpl->mutex);
    // This is the nominal rate of the device's format, not a rate measured from arriving frames.
    return mImpl->videoFormat.mFrameRate.GetRate();
}

KTCSizeInteger KTAVSourceVideoCaptureAVFoundation::GetVideoSize() const
{
    CNoxThreadMutexLocker locker(mImpl->mutex);
    return KTCSizeInteger{mImpl->videoFormat.mWidth, mImpl->videoFormat.mHeight};
}

void KTAVSourceVideoCaptureAVFoundation::PostDeviceError(int64_t code)
{
    // Stored before the notification, so a listener that reads the property back gets the new
    // code.
    mImpl->deviceError.store(code);
    KTAVPropertyKVPair pair(KVCPropertyTypeInteger, kKTAVPropDeviceError);
    pair.value.intValue = code;
    NotifyPropertyChanged(pair);
}

// Lifecycle.

KTAVResult KTAVSourceVideoCaptureAVFoundation::CreateOutputPins(KTAVPinQueueMode mode)
{
    // Nothing is captured yet when this returns. On success the unit is Paused, and the sessions
    // are made when it is set to Running.
    KTAVResult result = KTAVSource::CreateOutputPins(mode);
    if (!result.Succeeded()) {
        Deinit();
        return result;
    }
    {
        // A unit initialised again after Deinit gets a gate of its own.
        CNoxThreadMutexLocker locker(mImpl->mutex);
        if (mImpl->gate->unit == nullptr) {
            mImpl->gate = std::make_shared<KTAVSourceVideoCaptureAVFoundationGate>();
            mImpl->gate->unit = this;
        }
    }
    std::shared_ptr<KTAVGPUInterface> gpu;
    // shared_from_this needs a shared pointer that already owns the unit, so this method cannot be
    // called from a constructor.
    const KTAVUnitPtr self = std::static_pointer_cast<KTAVUnit>(shared_from_this());
    result = KTAVManager::GetInstance()->GetGPUForUnit(self, &gpu);
    if (gpu) {
        // The video handler passes its GPU buffers to Metal_GPUBuffer, so a GPU interface of
        // another kind is reported.
        if (!std::dynamic_pointer_cast<KTAVGPUMetal>(gpu))
            KTAVAssertionFailed();
        CNoxThreadMutexLocker locker(mImpl->mutex);
        mImpl->gpuID = gpu->GetID();
    } else {
        KTAVAssertionFailed();
    }
    if (result.Succeeded())
        result = CreateAudioLevelmeter();
    if (result.Succeeded())
        StoreUnitState(KTAVUnitStatePaused);
    return result;
}

KTAVResult KTAVSourceVideoCaptureAVFoundation::SetUnitState(KTAVUnitState state)
{
    // A running unit keeps its captures: a second set-up would capture the
    // device twice and let go of the running sessions without stopping them.
    if (state == KTAVUnitStateRunning && GetUnitState() == KTAVUnitStateRunning)
        return KTAVResult::Ok;
    // The base class goes first and can refuse the change; the captures are touched only after it
    // has agreed.
    KTAVResult result = KTAVUnit::SetUnitState(state);
    if (!result.Succeeded())
        return result;
    if (state == KTAVUnitStatePaused) {
        StopCaptures();
    } else if (state == KTAVUnitStateRunning) {
        auto delegate = std::make_shared<KTAVSourceVideoCaptureAVFoundationSampleBufferDelegate>();
        std::shared_ptr<KTAVSourceVideoCaptureAVFoundationGate> gate;
        {
            CNoxThreadMutexLocker locker(mImpl->mutex);
            gate = mImpl->gate;
        }
        // The callback holds the gate rather than the unit, so it can be called after the unit has
        // gone and finds a null pointer there.
        delegate->setDidOutputSampleBuffer(
            [gate](const CMSampleBufferRef& sample, const std::shared_ptr<AVCaptureConnection>& connection) {
                CNoxThreadMutexLocker locker(gate->mutex);
                if (gate->unit != nullptr)
                    gate->unit->DispatchSampleBuffer(sample, connection);
            });
        const KTAVResult setUp = SetUpCaptureSession(delegate);
        // The state change answers Ok whatever the set-up gave, so a failed
        // set-up is published here; it would otherwise pass for a capture
        // that runs.
        PostDeviceError(setUp.Succeeded() ? 0 : setUp.GetCode());
        if (setUp.Succeeded()) {
            AVCaptureSessionPtr mainCapture;
            AVCaptureSessionPtr audioCapture;
            {
                // The sessions are copied under the lock and started outside it: startRunning
                // blocks until the session runs, and sample handlers need this mutex meanwhile.
                CNoxThreadMutexLocker locker(mImpl->mutex);
                mainCapture = mImpl->mainCapture;
                audioCapture = mImpl->audioCapture;
            }
            mainCapture->startRunning();
            if (audioCapture)
                audioCapture->startRunning();
        }
    } else {
        KTAVAssertionFailed();
    }
    return KTAVResult::Ok;
}

void KTAVSourceVideoCaptureAVFoundation::StopCaptures()
{
    AVCaptureSessionPtr mainCapture;
    AVCaptureSessionPtr audioCapture;
    {
        // Deinit gets here through SetUnitState with this mutex already held, which works because
        // the mutex is recursive. Before the first set-up both pointers are null and nothing
        // happens.
        CNoxThreadMutexLocker locker(mImpl->mutex);
        mainCapture = mImpl->mainCapture;
        audioCapture = mImpl->audioCapture;
    }
    // Both stay stored; stopping waits for no queue.
    if (mainCapture)
        mainCapture->stopRunning();
    if (audioCapture)
        audioCapture->stopRunning();
}

void KTAVSourceVideoCaptureAVFoundation::Deinit()
{
    if (!IsInitialized())
        return;
    std::vector<dispatch_queue_t> queues;
    {
        std::shared_ptr<KTAVSourceVideoCaptureAVFoundationGate> gate;
        {
            CNoxThreadMutexLocker locker(mImpl->mutex);
            gate = mImpl->gate;
        }
        // The order gate, then unit, is the one a sample callback uses. Taken the other way round,
        // Deinit and a callback could each hold the mutex the other waits for.
        CNoxThreadMutexLocker gateLocker(gate->mutex);
        CNoxThreadMutexLocker locker(mImpl->mutex);
        SetUnitState(KTAVUnitStatePaused);
        // From here on no handler can start, and none is running, because handlers hold the gate
        // mutex to their end.
        gate->unit = nullptr;
        // The references move along with the queues, so the release after the wait below is the
        // final one for these.
        queues = std::move(mImpl->retiredQueues);
        mImpl->retiredQueues.clear();
        if (mImpl->captureQueue != nullptr) {
            // Impl keeps its own reference to the current queue, so the wait needs another one to
            // give back.
            dispatch_retain(mImpl->captureQueue);
            queues.push_back(mImpl->captureQueue);
        }
    }
    // Outside every lock: what the queues still hold runs and finds no unit.
    for (dispatch_queue_t queue : queues) {
        // On a serial queue the empty block runs after everything queued before it, so its return
        // means the queue has drained. With the gate mutex held, a queued callback would block on
        // it and this call would not return. For the same reason Deinit must not run on the
        // capture queue itself.
        dispatch_sync(queue, [] {});
        dispatch_release(queue);
    }
    StoreUnitState(KTAVUnitStateUninitialized);
    KTAVSource::Deinit();
}

// Capture set-up.

KTAVResult KTAVSourceVideoCaptureAVFoundation::SetUpCaptureSession(
    const std::shared_ptr<KTAVSourceVideoCaptureAVFoundationSampleBufferDelegate>& delegate)
{
    AVCaptureDevicePtr device;
    KTAVFourCC canvasFourCC = 0;
    {
        CNoxThreadMutexLocker locker(mImpl->mutex);
        device = mImpl->device;
        canvasFourCC = mImpl->videoFormat.mFourCC;
    }
    // Everything is built in local variables and stored only at the end, so a failed set-up leaves
    // the stored sessions, outputs and queue as they were.
    auto mainCapture = std::make_shared<AVCaptureSession>();
    std::string error;
    AVCaptureDeviceInputPtr input = AVCaptureDeviceInput::deviceInputWithDevice(device, &error);
    if (!input || !error.empty() || !mainCapture->canAddInput(input))
        return KTAVResult::ErrUnknown;
    mainCapture->addInput(input);
    AVCaptureInputPortPtr videoPort;
    AVCaptureInputPortPtr audioPort;
    // If the input has several ports of one kind, the last one counts.
    for (const AVCaptureInputPortPtr& port : input->ports()) {
        if (port->mediaType() == AVMediaTypeVideo)
            videoPort = port;
        else if (port->mediaType() == AVMediaTypeAudio)
            audioPort = port;
    }
    if (!videoPort)
        return KTAVResult::ErrNotFound;

    // One serial queue serves both outputs, even when they belong to two sessions, so the video
    // and audio handlers do not overlap. It is created after the early returns above, which
    // therefore have nothing to release.
    dispatch_queue_t queue = dispatch_queue_create(kQueueLabel, DISPATCH_QUEUE_SERIAL);
    auto videoOutput = std::make_shared<AVCaptureVideoDataOutput>();
    // Only an NV12 canvas gets two-plane YCbCr; any other canvas, YUY2 for example, gets BGRA.
    // OnVideoSampleBuffer tells the two apart by the pixel buffer's own type.
    const OSType pixelFormat = canvasFourCC == KTAVMakeFourCC("NV12") ? kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange
                                                                      : kCVPixelFormatType_32BGRA;
    // Metal compatibility is requested because the frames are attached to Metal GPU buffers rather
    // than copied into them.
    videoOutput->setVideoSettings({{AVCaptureSettingsKey(kCVPixelBufferMetalCompatibilityKey), true},
                                   {AVCaptureSettingsKey(kCVPixelBufferPixelFormatTypeKey), pixelFormat}});
    // Late frames stay queued instead of being dropped, so a slow handler delays the frames behind
    // it, and the audio samples on the same queue as well.
    videoOutput->setAlwaysDiscardsLateVideoFrames(false);
    videoOutput->setSampleBufferDelegate(delegate, queue);
    if (mainCapture->canAddOutput(videoOutput))
        mainCapture->addOutput(videoOutput);

    std::shared_ptr<AVCaptureAudioDataOutput> audioOutput;
    AVCaptureSessionPtr audioCapture;
    AVCaptureDevicePtr audioDevice;
    KTAVResult result = KTAVResult::Ok;
    if (audioPort) {
        audioOutput = std::make_shared<AVCaptureAudioDataOutput>();
        audioOutput->setAudioSettings(AudioSettings());
        audioOutput->setSampleBufferDelegate(delegate, queue);
        if (mainCapture->canAddOutput(audioOutput))
            mainCapture->addOutput(audioOutput);
        audioDevice = device;
    } else if (Companion companion = FindCompanionAudioDevice(device); !companion.port) {
        // No audio device anywhere: the camera is not captured.
        result = KTAVResult::ErrNotFound;
    } else {
        // The companion is a device of its own and gets a separate session, which SetUnitState
        // starts and StopCaptures stops along with the main one.
        audioCapture = std::make_shared<AVCaptureSession>();
        audioOutput = std::make_shared<AVCaptureAudioDataOutput>();
        audioOutput->setAudioSettings(AudioSettings());
        audioOutput->setSampleBufferDelegate(delegate, queue);
        if (!audioCapture->canAddInput(companion.input)) {
            result = KTAVResult::ErrNotFound;
        } else {
            // Added without automatic connections, so that the one connection made below, from the
            // chosen port to this output, carries the sound.
            audioCapture->addInputWithNoConnections(companion.input);
            if (!audioCapture->canAddOutput(audioOutput)) {
                result = KTAVResult::ErrNotFound;
            } else {
                audioCapture->addOutputWithNoConnections(audioOutput);
                AVCaptureConnectionPtr connection =
                    AVCaptureConnection::connectionWithInputPorts({companion.port}, audioOutput);
                if (connection && audioCapture->canAddConnection(connection)) {
                    audioCapture->addConnection(connection);
                    for (const AVCaptureAudioChannelPtr& channel : connection->audioChannels())
                        channel->setVolume(1.0f);
                }
                audioDevice = companion.device;
            }
        }
    }
    if (!result.Succeeded()) {
        // The queue has not been stored yet, so the reference from its creation is given back
        // here.
        dispatch_release(queue);
        return result;
    }
    CNoxThreadMutexLocker locker(mImpl->mutex);
    mImpl->delegate = delegate;
    mImpl->mainCapture = std::move(mainCapture);
    // The old queue may still hold samples of the previous outputs, so it is kept until Deinit has
    // waited for it. Running, Paused and Running again leaves one retired queue beside the current
    // one.
    if (mImpl->captureQueue != nullptr)
        mImpl->retiredQueues.push_back(mImpl->captureQueue);
    mImpl->captureQueue = queue;
    mImpl->videoOutput = std::move(videoOutput);
    mImpl->audioOutput = std::move(audioOutput);
    mImpl->audioCapture = std::move(audioCapture);
    mImpl->audioDevice = std::move(audioDevice);
    return KTAVResult::Ok;
}

// Samples, on the capture queue.

void KTAVSourceVideoCaptureAVFoundation::DispatchSampleBuffer(const CMSampleBufferRef& sample,
                                                              const std::shared_ptr<AVCaptureConnection>& connection)
{
    if (!connection)
        return;
    // The connection tells which output a sample came from; both kinds arrive through the same
    // delegate.
    const AVCaptureOutputPtr output = connection->output();
    std::shared_ptr<AVCaptureVideoDataOutput> videoOutput;
    std::shared_ptr<AVCaptureAudioDataOutput> audioOutput;
    {
        CNoxThreadMutexLocker locker(mImpl->mutex);
        videoOutput = mImpl->videoOutput;
        audioOutput = mImpl->audioOutput;
    }
    // Samples still queued from an earlier set-up's outputs are ignored.
    if (output && output == videoOutput)
        OnVideoSampleBuffer(sample);
    else if (output && output == audioOutput)
        OnAudioSampleBuffer(sample);
}

void KTAVSourceVideoCaptureAVFoundation::OnVideoSampleBuffer(const CMSampleBufferRef& sample)
{
    // Held until the buffer has been written to the pin, so the format cannot change halfway and
    // callers of the size and rate getters wait that long at most for this frame.
    CNoxThreadMutexLocker locker(mImpl->mutex);
    if (!IsInitialized())
        return;
    CVPixelBufferRef pixelBuffer = CMSampleBufferGetImageBuffer(sample);
    if (pixelBuffer == nullptr)
        return;
    const auto width = static_cast<int32_t>(CVPixelBufferGetWidth(pixelBuffer));
    const auto height = static_cast<int32_t>(CVPixelBufferGetHeight(pixelBuffer));
    KTAVVideoFormat& format = mImpl->videoFormat;
    // A new size also resets the colour value to 0 until a frame's matrix gives it again. Going
    // from 1280x720 to 1920x1080, for example, keeps the FourCC and the rate but not an earlier
    // 709.
    if (width != format.mWidth || height != format.mHeight)
        format = KTAVVideoFormat(KTAVVideoFormat::MakeSize(width, height), format.mFourCC, 0, format.mFrameRate.GetRate());
    // The buffer names the pixels it holds, whatever the canvas FourCC:
    // named by the canvas, BGRA pixels on a YUY2 canvas were read as YUY2.
    const KTAVFourCC pixelFourCC = CVPixelBufferGetPixelFormatType(pixelBuffer) ==
                                           kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange
                                       ? KTAVMakeFourCC("NV12")
                                       : KTAVMakeFourCC("BGRA");
    const KTAVVideoFormat bufferFormat(KTAVVideoFormat::MakeSize(width, height), pixelFourCC, format.mColorValue,
                                       format.mFrameRate.GetRate());
    std::shared_ptr<KTAVVideoBuffer> buffer = KTAVVideoBuffer::GetVideoBuffer_GPU(
        GetFriendlyName(), bufferFormat, static_cast<uint64_t>(mImpl->gpuID),
        static_cast<KTAVBufferGPUConfig::GPUBufferType>(GetDefaultGPUBufferType()), nullptr, 0);
    if (!buffer)
        return;
    // Each captured picture is uncompressed and complete, so it can be shown without the ones
    // before it.
    buffer->SetKeyFrame(true);
    format.mColorValue = ColorValueOf(pixelBuffer, format.mColorValue);
    {
        std::shared_ptr<KTAVBufferGPU> gpu;
        // The inner block ends the write lock before the buffer is stamped and sent, so whoever
        // receives it does not meet a lock still held here.
        KTAVMediaBufferWriteLock lock(buffer, &gpu);
        // Without the lock there is no picture to send: stamped and written
        // anyway, the buffer would go out with no pixels attached.
        if (!lock.IsLocked() || !gpu || gpu->mGPUBuffer == nullptr)
            return;
        Metal_GPUBuffer::AttachPixelBuffer(gpu->mGPUBuffer, pixelBuffer);
    }
    // The engine's clock at arrival is used, not the sample's own presentation time. Audio is
    // stamped the same way, which puts both on one time axis.
    buffer->SetTimestamp(KTAVTimestamp::Now());
    // Follows from the nominal rate, not from the distance between frames: 25 fps gives 40 ms.
    buffer->SetDuration(KTAVVideoFrameRateFpsExact(format.mFrameRate.GetRate()).GetFrameDuration());
    WriteBufferToOutputPin(0, buffer);
}

void KTAVSourceVideoCaptureAVFoundation::OnAudioSampleBuffer(const CMSampleBufferRef& sample)
{
    CNoxThreadMutexLocker locker(mImpl->mutex);
    if (!IsInitialized())
        return;
    const AudioStreamBasicDescription* description =
        CMAudioFormatDescriptionGetStreamBasicDescription(CMSampleBufferGetFormatDescription(sample));
    if (description == nullptr)
        return;
    KTAVAudioFormat& format = mImpl->audioFormat;
    // Sound from a companion device can come at another rate or channel count. The stored format
    // has to follow, because the buffer's duration is worked out from it.
    if (description->mSampleRate != static_cast<double>(format.GetSampleRate()) ||
        description->mChannelsPerFrame != format.GetChannelCount())
        format = KTAVAudioFormat(static_cast<uint32_t>(description->mSampleRate), description->mChannelsPerFrame,
                                 KTAVAudioSampleTypeFloat, 0);
    const bool nonInterleaved = (description->mFormatFlags & kAudioFormatFlagIsNonInterleaved) != 0;
    // AudioBufferList declares one buffer but may be followed by more, so the size is counted from
    // the start of the array. On a 64-bit system that is 8 + 16 = 24 bytes for interleaved sound
    // and 8 + 2 * 16 = 40 for two separate channels.
    const size_t listBytes = offsetof(AudioBufferList, mBuffers) +
                             sizeof(AudioBuffer) * (nonInterleaved ? description->mChannelsPerFrame : 1);
    std::vector<uint8_t> listStorage(listBytes);
    auto* list = reinterpret_cast<AudioBufferList*>(listStorage.data());
    CMBlockBufferRef block = nullptr;
    if (CMSampleBufferGetAudioBufferListWithRetainedBlockBuffer(sample, nullptr, list, listBytes, nullptr, nullptr, 0,
                                                                &block) != noErr)
        return;
    // The list points into the block: held until the bytes are copied.
    const std::unique_ptr<CMBlockBufferObject, void (*)(CMBlockBufferRef)> heldBlock(
        block, [](CMBlockBufferRef held) { CFRelease(held); });
    // The copy below takes a single block in which the channels alternate. Separate channel
    // buffers do not fit that and are dropped, as is an empty list.
    if (nonInterleaved || list->mNumberBuffers == 0)
        return;
    const AudioBuffer& payload = list->mBuffers[0];
    const auto bytes = static_cast<int64_t>(payload.mDataByteSize);
    std::shared_ptr<KTAVAudioBuffer> buffer = KTAVAudioBuffer::GetAudioBuffer(GetFriendlyName(), bytes, format, nullptr, 0);
    if (!buffer)
        return;
    // Checked before the copy, which would otherwise write past the end of the buffer's memory.
    if (buffer->GetCapacity() < bytes) {
        KTAVAssertionFailed();
        return;
    }
    {
        std::shared_ptr<KTAVBufferRAM> ram;
        KTAVMediaBufferWriteLock lock(buffer, &ram);
        if (!lock.IsLocked() || !ram)
            return;
        std::memcpy(ram->GetData(), payload.mData, static_cast<size_t>(bytes));
        // Worked out from the byte count: 8192 bytes of 48 kHz float stereo are 8192 / 8 = 1024
        // frames, or about 21.3 ms.
        buffer->SetDuration(KTAVDuration(format.GetDurationForByteCount(bytes)));
        buffer->SetTimestamp(KTAVTimestamp::Now());
    }
    // The write lock has ended with the block above, so the meter and the pin get a finished
    // buffer. Without a meter the sound still goes to the pin.
    if (KTAVUnitPtr meter = GetAuxiliaryUnit(KTAVSourceAuxiliarySlot::AudioLevelmeter))
        meter->WriteBufferToInputPin(0, buffer);
    WriteBufferToOutputPin(1, buffer);
}
