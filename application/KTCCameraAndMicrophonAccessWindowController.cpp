/*
 * Runs the window that asks for camera and microphone access and reports whether the user went on
 * or backed out. showHardwareAccessCheck blocks in a modal run until finish or cancel stops it
 * with a code. Meanwhile the grant actions go through grantAccess, whose answer comes back on the
 * main queue and passes through the notifying setters. Class ties this to the nib: it registers
 * the keys, the dependencies between them and the actions, so one status change also refreshes the
 * values derived from it.
 */
#include "application/KTCCameraAndMicrophonAccessWindowController.h"

#include "application/DXUApplicationNibs.h"
#include "platform/appkit/NSAppearance.h"
#include "platform/appkit/NSApplication.h"
#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/dispatch/Dispatch.h"

namespace {

using Controller = KTCCameraAndMicrophonAccessWindowController;

// Gives the key and action handlers their typed controller.
Controller& Self(NSObject& object)
{
    // The cast is unchecked. It holds because the handlers using it are registered on this
    // controller's own class, so the object they get is such a controller.
    return static_cast<Controller&>(object);
}

// Key-value coding here carries JSON, so an image travels as its name.
nlohmann::json ImageName(const NSImagePtr& image)
{
    // No image becomes JSON null, which is what a status outside the known four yields.
    return image ? nlohmann::json(image->name()) : nlohmann::json();
}

} // namespace

bool KTCCameraAndMicrophonAccessWindowController::showHardwareAccessCheck()
{
    // Must be owned by a shared_ptr: grantAccess calls shared_from_this to outlive a pending
    // answer, and that fails on a stack object.
    auto controller = std::make_shared<KTCCameraAndMicrophonAccessWindowController>();
    NSWindowPtr window = controller->window();
    // Blocks here, with events still handled, until finish or cancel stops the run.
    const NSModalResponse response = NSApplication::sharedApplication()->runModalForWindow(window);
    // Ending a modal run does not take the window off the screen, so it is ordered out by hand.
    if (window)
        window->orderOut(nullptr);
    // The code passed by cancel is 0, so it answers false, as does any other code that is not
    // "continue".
    return response == NSModalResponseContinue;
}

KTCCameraAndMicrophonAccessWindowController::KTCCameraAndMicrophonAccessWindowController()
    : NSWindowController(DXUApplicationNibs::kAccessWindowNibName)
{
    // Runs after the base has been given the nib name but before showHardwareAccessCheck first
    // asks for the window.
    DXUApplicationNibs::Register();
}

void KTCCameraAndMicrophonAccessWindowController::setCameraAuthorisationStatus(int64_t status)
{
    // The notices must bracket the assignment: the first goes out while the old value still
    // stands, the second once the new one can be read. Without them, bound controls and derived
    // keys such as finishEnabled would keep showing the old state.
    willChangeValueForKey("cameraAuthorisationStatus");
    mCameraStatus = status;
    didChangeValueForKey("cameraAuthorisationStatus");
}

void KTCCameraAndMicrophonAccessWindowController::setMicrophoneAuthorisationStatus(int64_t status)
{
    willChangeValueForKey("microphoneAuthorisationStatus");
    mMicrophoneStatus = status;
    didChangeValueForKey("microphoneAuthorisationStatus");
}

void KTCCameraAndMicrophonAccessWindowController::setRequestingCameraAuthorisation(bool requesting)
{
    // Same bracket as for the statuses; the key that depends on this flag is quitEnabled.
    willChangeValueForKey("requestingCameraAuthorisation");
    mRequestingCamera = requesting;
    didChangeValueForKey("requestingCameraAuthorisation");
}

void KTCCameraAndMicrophonAccessWindowController::setRequestingMicrophoneAuthorisation(bool requesting)
{
    willChangeValueForKey("requestingMicrophoneAuthorisation");
    mRequestingMicrophone = requesting;
    didChangeValueForKey("requestingMicrophoneAuthorisation");
}

// Restricted and denied share one image, since neither gives access.
NSImagePtr KTCCameraAndMicrophonAccessWindowController::statusImage(int64_t status)
{
    switch (status) {
    case AVAuthorizationStatusNotDetermined:
        return NSImage::imageNamed("Unknown");
    case AVAuthorizationStatusRestricted:
    case AVAuthorizationStatusDenied:
        return NSImage::imageNamed("Deny");
    case AVAuthorizationStatusAuthorized:
        return NSImage::imageNamed("Accept");
    default:
        return nullptr;
    }
}

void KTCCameraAndMicrophonAccessWindowController::windowDidLoad()
{
    NSWindowController::windowDidLoad();
    if (NSWindowPtr loaded = window())
        loaded->setAppearance(NSAppearance::appearanceNamed(NSAppearanceNameDarkAqua));
    // Until this point both statuses hold their initial "not determined"; from here the window
    // shows the real ones.
    updateAuthorisationStatus();
}

// Reads both permissions from the system and stores them through the setters, so the bindings hear
// of them.
void KTCCameraAndMicrophonAccessWindowController::updateAuthorisationStatus()
{
    setCameraAuthorisationStatus(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo));
    setMicrophoneAuthorisationStatus(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeAudio));
}

// One routine serves both devices: the caller passes the media type with the matching pair of
// setters. The two must belong together, or the answer for one device would land in the other's
// properties.
void KTCCameraAndMicrophonAccessWindowController::grantAccess(const AVMediaType& mediaType,
                                                              void (Controller::*setStatus)(int64_t),
                                                              void (Controller::*setRequesting)(bool))
{
    // The system prompts only while the status is undetermined. A decided one, for example
    // authorized, ends the call here, before the request flag is raised.
    if (AVCaptureDevice::authorizationStatusForMediaType(mediaType) != AVAuthorizationStatusNotDetermined)
        return;
    (this->*setRequesting)(true);
    // The answer may come on any thread; the properties change on the main
    // queue only. The controller stays alive until then.
    auto self = std::static_pointer_cast<Controller>(shared_from_this());
    // The bool answer is left unused; the status is read again instead because it also tells
    // restricted from denied.
    AVCaptureDevice::requestAccessForMediaType(mediaType, [self, mediaType, setStatus, setRequesting](bool) {
        // The status is set before the flag is cleared, so by the time quitEnabled can turn true
        // again, finishEnabled and quitHidden already reflect the answer.
        dispatch_async(dispatch_get_main_queue(), [self, mediaType, setStatus, setRequesting] {
            ((*self).*setStatus)(AVCaptureDevice::authorizationStatusForMediaType(mediaType));
            ((*self).*setRequesting)(false);
        });
    });
}

void KTCCameraAndMicrophonAccessWindowController::grantCameraAccess(const id&)
{
    grantAccess(AVMediaTypeVideo, &Controller::setCameraAuthorisationStatus,
                &Controller::setRequestingCameraAuthorisation);
}

void KTCCameraAndMicrophonAccessWindowController::grantMicrophoneAccess(const id&)
{
    grantAccess(AVMediaTypeAudio, &Controller::setMicrophoneAuthorisationStatus,
                &Controller::setRequestingMicrophoneAuthorisation);
}

// Makes showHardwareAccessCheck return true.
void KTCCameraAndMicrophonAccessWindowController::finish(const id&)
{
    NSApplication::sharedApplication()->stopModalWithCode(NSModalResponseContinue);
}

// Makes showHardwareAccessCheck return false, since 0 is not the "continue" code.
void KTCCameraAndMicrophonAccessWindowController::cancel(const id&)
{
    NSApplication::sharedApplication()->stopModalWithCode(0);
}

ObjCClass* KTCCameraAndMicrophonAccessWindowController::Class()
{
    // A function-local static is initialised once, even with several threads calling, so the class
    // and its keys are registered a single time.
    static ObjCClass* const sClass = [] {
        ObjCClass* cls =
            ObjCClass::Register("KTCCameraAndMicrophonAccessWindowController", NSWindowController::Class());
        // The write handler stores straight into the field and sends no notices itself, unlike the
        // setter. A value that is no number, null included, becomes 0, which means "not
        // determined".
        cls->addKey(
            "cameraAuthorisationStatus",
            [](NSObject& self) { return nlohmann::json(Self(self).cameraAuthorisationStatus()); },
            [](NSObject& self, const nlohmann::json& value) {
                Self(self).mCameraStatus = value.is_number() ? value.get<int64_t>() : 0;
            });
        cls->addKey(
            "microphoneAuthorisationStatus",
            [](NSObject& self) { return nlohmann::json(Self(self).microphoneAuthorisationStatus()); },
            [](NSObject& self, const nlohmann::json& value) {
                Self(self).mMicrophoneStatus = value.is_number() ? value.get<int64_t>() : 0;
            });
        // Only JSON true raises the flag; null, false and the number 1 all give false.
        cls->addKey(
            "requestingCameraAuthorisation",
            [](NSObject& self) { return nlohmann::json(Self(self).requestingCameraAuthorisation()); },
            [](NSObject& self, const nlohmann::json& value) { Self(self).mRequestingCamera = value == true; });
        cls->addKey(
            "requestingMicrophoneAuthorisation",
            [](NSObject& self) { return nlohmann::json(Self(self).requestingMicrophoneAuthorisation()); },
            [](NSObject& self, const nlohmann::json& value) { Self(self).mRequestingMicrophone = value == true; });
        // Keys from here on are registered without a write handler, as their values are computed
        // from the statuses and flags.
        cls->addKey("cameraAccessDecided",
                    [](NSObject& self) { return nlohmann::json(Self(self).cameraAccessDecided()); });
        cls->addKey("microphoneAccessDecided",
                    [](NSObject& self) { return nlohmann::json(Self(self).microphoneAccessDecided()); });
        cls->addKey("cameraAccessStatusImage",
                    [](NSObject& self) { return ImageName(Self(self).cameraAccessStatusImage()); });
        cls->addKey("microphoneAccessStatusImage",
                    [](NSObject& self) { return ImageName(Self(self).microphoneAccessStatusImage()); });
        cls->addKey("finishEnabled", [](NSObject& self) { return nlohmann::json(Self(self).finishEnabled()); });
        cls->addKey("finishHidden", [](NSObject& self) { return nlohmann::json(Self(self).finishHidden()); });
        cls->addKey("quitHidden", [](NSObject& self) { return nlohmann::json(Self(self).quitHidden()); });
        cls->addKey("quitEnabled", [](NSObject& self) { return nlohmann::json(Self(self).quitEnabled()); });

        const std::vector<std::string> statuses = {"cameraAuthorisationStatus", "microphoneAuthorisationStatus"};
        // Derived keys have no setter to announce them, so they need these declarations. Example:
        // with the microphone authorized, the camera going from 0 to 3 announces the camera's
        // image and decided keys, and finishEnabled and quitHidden both turn from false to true. A
        // new derived key needs its inputs listed here as well.
        cls->setKeyPathsForValuesAffecting("cameraAccessDecided", {"cameraAuthorisationStatus"});
        cls->setKeyPathsForValuesAffecting("microphoneAccessDecided", {"microphoneAuthorisationStatus"});
        cls->setKeyPathsForValuesAffecting("cameraAccessStatusImage", {"cameraAuthorisationStatus"});
        cls->setKeyPathsForValuesAffecting("microphoneAccessStatusImage", {"microphoneAuthorisationStatus"});
        cls->setKeyPathsForValuesAffecting("finishEnabled", statuses);
        cls->setKeyPathsForValuesAffecting("finishHidden", statuses);
        cls->setKeyPathsForValuesAffecting("quitHidden", statuses);
        // Depends on the request flags, not the statuses: quitting is disabled while an access
        // question is open.
        cls->setKeyPathsForValuesAffecting("quitEnabled",
                                           {"requestingCameraAuthorisation", "requestingMicrophoneAuthorisation"});

        // The actions, reached through the responder chain.
        const auto action = [cls](const SEL& selector, void (Controller::*method)(const id&)) {
            // Each action takes one argument, the sender; a call without arguments passes an empty
            // id. The member pointer is captured by value because the handler outlives this block.
            cls->addMethod(selector, 1, [method](NSObject* self, const std::vector<id>& arguments) {
                (Self(*self).*method)(arguments.empty() ? id() : arguments.front());
            });
        };
        // The trailing colon is part of the selector and stands for the sender argument.
        action("grantCameraAccess:", &Controller::grantCameraAccess);
        action("grantMicrophoneAccess:", &Controller::grantMicrophoneAccess);
        action("finish:", &Controller::finish);
        action("cancel:", &Controller::cancel);
        return cls;
    }();
    return sClass;
}
