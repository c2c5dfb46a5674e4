// The capture half of DXUStatusItemController: starting and stopping the
// preview pipeline, the 1-second watchdog in both states, the placeholder
// sender while idle, and the main capture source's connection state turned
// into the NDI sink's placeholder picture.

#include "application/DXUStatusItemController.h"
#include "application/EngineFacade.h"
#include "application/KTAVUnitPropertiesObserver.h"
#include "application/localization/NSStringHXFoundation.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KVCProperty.h"
#include "engine/core/KVOItem.h"
#include "engine/units/KTAVUnit.h"
#include "platform/appkit/NSImage.h"
#include "platform/foundation/NSLog.h"

namespace {

// Counted in ticks of the 1-second watchdog, so it stands for about 30 seconds without a receiver.
constexpr int32_t kNDISinkZeroConnectionTicks = 30;

} // namespace

// Only a real change gets past the first test. On a new controller mActive is already false, so
// setActive(false) starts no idle watchdog; that takes a call of _updateWatchDog itself.
void DXUStatusItemController::setActive(bool active)
{
    if (active == mActive)
        return;
    // Set before the calls below, because _updateWatchDog chooses between the capturing and the
    // idle timer by this flag.
    mActive = active;
    // The status item exists only once show() has run; a change before that skips the images.
    if (mStatusItem) {
        mStatusItem->setImage(NSImage::imageNamed(active ? "StatusItemActive" : "StatusItemTemplate"));
        mStatusItem->setAlternateImage(active ? NSImage::imageNamed("StatusItemActiveAlt") : nullptr);
    }
    _updateMenu();
    _updateWatchDog();
}

// Returns true when capture is already running and false only when the selected device is not
// available; in that case no state has changed.
bool DXUStatusItemController::_startCapture()
{
    if (mActive)
        return true;
    if (!isSelectedCaptureDeviceAvailable())
        return false;
    // Comes before the engine calls: through _updateWatchDog it drops the idle placeholder sender,
    // so that sender is gone before StartNDIOutput.
    setActive(true);
    NSLog("capture started");

    KTAVEngineSettings settings = mEngine->GetEngineSettings();
    settings.enableVideoRendering = true;
    settings.enableAudioProcessing = true;
    settings.audioMute = true;
    mEngine->SetEngineSettings(settings, true, true);

    // The engine's results are not looked at: the capture state follows
    // these steps whatever the pipeline did.
    mEngine->InitPipeline(0, false, 0, settings.primarySource.sourceDeviceType);
    mEngine->StartNDIOutput();
    // Finds and keeps the NDI sink as well as drawing its picture. The watchdog counts nothing
    // until mNdiSink is set.
    _updateNDISinkPlaceholderImage();
    // Replaces the connection state left from an earlier run with the source's present values and
    // draws the picture again to match.
    _mainSourcePropertiesChanged();
    _activateMainSourceUnitObserver(true);
    return true;
}

void DXUStatusItemController::stopCapture(const id&)
{
    if (!mActive)
        return;
    // Must run while the pipeline still exists: findMainSource reaches the unit through the
    // pipeline descriptors, and without the unit the observer is not taken off it.
    _activateMainSourceUnitObserver(false);
    mEngine->StopNDIOutput();
    mEngine->StopPreviewPipeline();
    mNdiSink.reset();
    NSLog("capture stopped");
    // Left until the engine's output has stopped, since this step starts the idle placeholder
    // sender and the timer that waits for a receiver.
    setActive(false);
}

// Exactly one timer runs at a time: the old one is invalidated before its successor is scheduled.
// It may be called from inside a tick, as when the active timer stops capture; the tick's own
// strong pointer keeps the controller alive meanwhile. Because of shared_from_this(), a shared_ptr
// must already own the controller.
void DXUStatusItemController::_updateWatchDog()
{
    if (mWatchDog)
        mWatchDog->invalidate();
    mWatchDog.reset();
    std::weak_ptr<DXUStatusItemController> weakSelf =
        std::static_pointer_cast<DXUStatusItemController>(shared_from_this());
    if (mActive) {
        setNoDeviceSourceActive(false);
        mWatchDog = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [weakSelf](NSTimer&) {
            auto self = weakSelf.lock();
            // Ticks while no sink is known count nothing.
            if (!self || !self->mActive || !self->mNdiSink)
                return;
            const int64_t connections = self->mNdiSink->GetIntProperty(kKTAVPropCorvaneConnections);
            if (connections != 0) {
                self->mZeroConnectionCount = 0;
                return;
            }
            // The old count is compared, then raised. Starting from 0, the 30th tick in a row
            // without a receiver sees 29 >= 29 and stops capture. One tick with a receiver puts
            // the count back to 0.
            if (self->mZeroConnectionCount++ >= kNDISinkZeroConnectionTicks - 1) {
                NSLog("watchdog: no receivers for %d s", kNDISinkZeroConnectionTicks);
                self->stopCapture(nullptr);
            }
        });
        return;
    }
    // The idle timer turns a receiver connecting to the placeholder sender into a capture start,
    // provided the user wants capture. If the start fails, the next tick tries again while the
    // receiver stays.
    mWatchDog = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [weakSelf](NSTimer&) {
        auto self = weakSelf.lock();
        if (!self || !self->mNoDeviceSource || self->mActive)
            return;
        self->_refreshIdlePlaceholderImage();
        if (self->mNoDeviceSource->numConnections() > 0 && self->shouldBeActive())
            self->startCapture(nullptr);
    });
    // Cleared while idle so that the next capture gets its full 30 ticks.
    mZeroConnectionCount = 0;
    setNoDeviceSourceActive(true);
}

// Owns the life of the placeholder sender. The flag can be true without a sender: during
// termination it is recorded but nothing is made.
void DXUStatusItemController::setNoDeviceSourceActive(bool active)
{
    if (active == mNoDeviceSourceActive)
        return;
    mNoDeviceSourceActive = active;
    if (!active || mTerminating) {
        mNoDeviceSource.reset();
        return;
    }
    mNoDeviceSource = std::make_shared<DXUNoDeviceNDISource>();
    // When prepare() fails the unprepared sender is kept, because _refreshIdlePlaceholderImage
    // tries that same object again later.
    if (!mNoDeviceSource->prepare())
        return;
    _sendIdlePlaceholderImage();
}

// Called on each idle tick; does nothing once the sender is prepared. The tick counter is not
// reset for a new sender, so the first retry can come early: left at 7, it reaches 10 after three
// ticks.
void DXUStatusItemController::_refreshIdlePlaceholderImage()
{
    if (!mNoDeviceSource || mActive || mTerminating || mNoDeviceSource->isPrepared())
        return;
    // The runtime was not there when the sender started; it may be now
    // (looked for every ten seconds, so a missing one fills no log).
    if (++mIdleRuntimeTicks % kIdleRuntimeRetryTicks != 0 || !mNoDeviceSource->prepare())
        return;
    _sendIdlePlaceholderImage();
}

// Made once each time the sender starts: it does not follow later changes
// of the selection or the device list.
void DXUStatusItemController::_sendIdlePlaceholderImage()
{
    const std::optional<std::string> name = selectedCaptureDeviceName();
    // Searching is announced only if a device is selected and the user wants capture. With a
    // device selected but capture not wanted, the picture asks for a selection and still shows the
    // device name.
    const std::string message = name && shouldBeActive() ? NSStringHXFoundation::ls("Searching for Signal…")
                                                         : NSStringHXFoundation::ls("Please select a capture device…");
    DXUNoDeviceNDISourcePtr source = mNoDeviceSource;
    _produceNDIPlaceholderImageWithMessage(message, name, [source](const std::vector<uint8_t>& bytes, CGSize size) {
        source->sendBitmapData(bytes, size);
    });
}

void DXUStatusItemController::_updateNDISinkPlaceholderImage()
{
    // Without a pipeline the remembered sink is dropped too, so a later pipeline has its own sink
    // looked up instead of getting pictures sent to the old one.
    if (mEngine->GetPipelineDescriptors().empty()) {
        mNdiSink.reset();
        return;
    }
    if (!mNdiSink)
        mNdiSink = mEngine->FindNDISink();
    if (!mNdiSink)
        return;
    // A valid connection outranks the error code: valid with error 1 still says searching. Only
    // when the connection is not valid does error 1 ask for USB 3, and every other value, 0
    // included, reports the device as in use.
    const char* key = mDeviceConnectionValid ? "Searching for Signal…"
                      : mDeviceError == 1    ? "USB 3 required for this device"
                                             : "Device in Use by Other Software";
    KTAVUnitPtr sink = mNdiSink;
    _produceNDIPlaceholderImageWithMessage(
        NSStringHXFoundation::ls(key), selectedCaptureDeviceName(),
        [sink](const std::vector<uint8_t>& bytes, CGSize size) {
            // The sink reads the size when the bitmap arrives.
            sink->SetIntProperty(kKTAVPropCorvanePlaceholderBitmapWidth, int64_t(size.width), false);
            sink->SetIntProperty(kKTAVPropCorvanePlaceholderBitmapHeight, int64_t(size.height), false);
            sink->SetDataProperty(kKTAVPropCorvanePlaceholderRGBABitmap, bytes, true);
        });
}

// Looks only at the first pipeline, and checks that its unit can be found before asking for its
// main source. Looked up anew on each call, so callers must allow for an empty result at any time.
KTAVUnitPtr DXUStatusItemController::findMainSource()
{
    const std::vector<KTAVUnitDescriptor> pipelines = mEngine->GetPipelineDescriptors();
    if (pipelines.empty())
        return nullptr;
    if (!mEngine->FindUnitByID(pipelines.front().mID))
        return nullptr;
    const KTAVSourceDescriptor source = mEngine->GetMainSourceDescriptor(pipelines.front().mID);
    return mEngine->FindUnitByID(source.mID);
}

// With no main source, activating leaves things as they are, while deactivating still lets go of
// the observer.
void DXUStatusItemController::_activateMainSourceUnitObserver(bool activate)
{
    const KTAVUnitPtr source = findMainSource();
    if (activate) {
        if (source)
            mMainSourceObserver = _addObserverToUnit(source);
        return;
    }
    if (source)
        _removeObserver(mMainSourceObserver, source);
    mMainSourceObserver.reset();
}

// The registrations are made from a weak pointer, so the caller has to keep the returned observer
// for as long as changes are wanted. It is registered for every property in the unit's map;
// unitPropertiesDidChange picks out the two that matter.
std::shared_ptr<KTAVUnitPropertiesObserver> DXUStatusItemController::_addObserverToUnit(const KTAVUnitPtr& unit)
{
    auto observer = std::make_shared<KTAVUnitPropertiesObserver>(
        std::static_pointer_cast<DXUStatusItemController>(shared_from_this()));
    const KVOItem item = KVOItem::FromWeak(std::weak_ptr<KVObserver>(observer));
    if (const KVCMap* map = unit->GetPropertyMap())
        for (const auto& [name, property] : *map)
            unit->AddPropertyObserver(item, name);
    return observer;
}

void DXUStatusItemController::_removeObserver(const std::shared_ptr<KTAVUnitPropertiesObserver>& observer,
                                              const KTAVUnitPtr& unit)
{
    const KVOItem item = observer ? KVOItem::FromWeak(std::weak_ptr<KVObserver>(observer)) : KVOItem();
    if (const KVCMap* map = unit->GetPropertyMap())
        for (const auto& [name, property] : *map)
            unit->RemovePropertyObserver(item, name);
}

void DXUStatusItemController::unitPropertiesDidChange(const std::string&, KVCProperty* property,
                                                      const KTAVPropertyKVPair& pair)
{
    // A change told without its property (the observer's two-argument form)
    // has no name to compare: reading one would follow a null pointer.
    if (property == nullptr)
        return;
    // Either property changes the message, so the new value is stored first and the picture drawn
    // from it afterwards. Other properties cause no redraw.
    if (property->GetName() == kKTAVPropDeviceUSBConnectionValid) {
        setDeviceConnectionValid(pair.value.boolValue);
        _updateNDISinkPlaceholderImage();
    } else if (property->GetName() == kKTAVPropDeviceError) {
        setDeviceError(int32_t(pair.value.intValue));
        _updateNDISinkPlaceholderImage();
    }
}

// Reads the present values directly instead of waiting for a change. Both are stored before the
// one redraw, so the picture never mixes a new connection state with an old error.
void DXUStatusItemController::_mainSourcePropertiesChanged()
{
    const KTAVUnitPtr source = findMainSource();
    if (!source)
        return;
    setDeviceConnectionValid(source->GetBoolProperty(kKTAVPropDeviceUSBConnectionValid));
    setDeviceError(int32_t(source->GetIntProperty(kKTAVPropDeviceError)));
    _updateNDISinkPlaceholderImage();
}
