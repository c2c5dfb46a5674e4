#pragma once

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSWindowController.h"
#include "platform/avfoundation/AVCaptureAuthorization.h"
#include "platform/avfoundation/AVMediaType.h"

#include <cstdint>
#include <memory>

class KTCCameraAndMicrophonAccessWindowController;
using KTCCameraAndMicrophonAccessWindowControllerPtr = std::shared_ptr<KTCCameraAndMicrophonAccessWindowController>;

// The modal window that asks for access to the camera and the microphone and
// shows both permissions. Its key-value coding keys (the two statuses, the
// two request flags and the values derived from them, which declare what
// they depend on) are what the nib's controls are bound to.
class KTCCameraAndMicrophonAccessWindowController : public NSWindowController {
public:
    // Runs the window modally; YES only when the run ended with "continue".
    static bool showHardwareAccessCheck();

    KTCCameraAndMicrophonAccessWindowController();

    int64_t cameraAuthorisationStatus() const { return mCameraStatus; }
    void setCameraAuthorisationStatus(int64_t status);
    int64_t microphoneAuthorisationStatus() const { return mMicrophoneStatus; }
    void setMicrophoneAuthorisationStatus(int64_t status);
    bool requestingCameraAuthorisation() const { return mRequestingCamera; }
    void setRequestingCameraAuthorisation(bool requesting);
    bool requestingMicrophoneAuthorisation() const { return mRequestingMicrophone; }
    void setRequestingMicrophoneAuthorisation(bool requesting);

    bool cameraAccessDecided() const { return mCameraStatus != AVAuthorizationStatusNotDetermined; }
    bool microphoneAccessDecided() const { return mMicrophoneStatus != AVAuthorizationStatusNotDetermined; }
    NSImagePtr cameraAccessStatusImage() const { return statusImage(mCameraStatus); }
    NSImagePtr microphoneAccessStatusImage() const { return statusImage(mMicrophoneStatus); }
    bool finishEnabled() const { return cameraAccessDecided() && microphoneAccessDecided(); }
    bool finishHidden() const { return false; }
    bool quitHidden() const { return cameraAccessDecided() && microphoneAccessDecided(); }
    bool quitEnabled() const { return !mRequestingCamera && !mRequestingMicrophone; }

    // "Unknown" for 0, "Deny" for 1 and 2, "Accept" for 3, none otherwise.
    static NSImagePtr statusImage(int64_t status);

    void windowDidLoad() override;
    void updateAuthorisationStatus();

    // Actions; each takes the sender.
    void grantCameraAccess(const id& sender);
    void grantMicrophoneAccess(const id& sender);
    void finish(const id& sender);
    void cancel(const id& sender);

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    // Asks for access when the status, read anew, is not determined; the
    // answer, on any thread, updates the status on the main queue.
    void grantAccess(const AVMediaType& mediaType,
                     void (KTCCameraAndMicrophonAccessWindowController::*setStatus)(int64_t),
                     void (KTCCameraAndMicrophonAccessWindowController::*setRequesting)(bool));

    int64_t mCameraStatus = AVAuthorizationStatusNotDetermined;
    int64_t mMicrophoneStatus = AVAuthorizationStatusNotDetermined;
    bool mRequestingCamera = false;
    bool mRequestingMicrophone = false;
};
