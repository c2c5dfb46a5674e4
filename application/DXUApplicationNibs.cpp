#include "application/DXUApplicationNibs.h"

#include "application/DXUWindowController.h"
#include "platform/appkit/NSBox.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSNibRegistry.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSWindow.h"

#include <memory>
#include <mutex>

const std::string DXUApplicationNibs::kWindowNibName = "DXUWindow";
const std::string DXUApplicationNibs::kAccessWindowNibName = "KTCCameraAndMicrophonAccessWindowController";

namespace {

// A binding of the control's binding name to a key of the owner, through the
// named transformer when one is given.
void Bind(NSObject& control, const std::string& binding, const id& owner, const std::string& key,
          const std::string& transformerName = std::string())
{
    std::optional<NSBindingOptions> options;
    if (!transformerName.empty())
        options = NSBindingOptions{nullptr, transformerName};
    control.bind(binding, owner, key, options);
}

// The preferences window: its content comes from the preferences view
// controller; the controller is its delegate.
id MakePreferencesWindow(const id& owner)
{
    auto window = std::make_shared<NSWindow>();
    window->setTitle("Preferences");
    window->setFrameAutosaveName("DXUPreferencesWindow");
    window->setContentView(std::make_shared<NSView>());
    window->setDelegate(std::dynamic_pointer_cast<DXUWindowController>(owner));
    return window;
}

// One permission's box: its status image and its grant button, whose action
// reaches the owner through the responder chain.
std::shared_ptr<NSBox> MakePermissionBox(const std::string& title, const std::string& buttonTitle,
                                         const SEL& action, const id& owner, const std::string& decidedKey,
                                         const std::string& imageKey)
{
    auto box = std::make_shared<NSBox>(title);
    auto image = std::make_shared<NSImageView>();
    Bind(*image, "value", owner, imageKey);
    auto grant = std::make_shared<NSButton>(buttonTitle);
    grant->setAction(action);
    Bind(*grant, "enabled", owner, decidedKey, "NSNegateBoolean");
    box->addSubview(image);
    box->addSubview(grant);
    return box;
}

id MakeAccessWindow(const id& owner)
{
    auto window = std::make_shared<NSWindow>();
    window->setTitle("Camera and Microphone Access");
    window->setFrameAutosaveName("KTCCameraAndMicrophonAccessWindow");
    auto content = std::make_shared<NSView>();
    content->addSubview(NSTextField::labelWithString(
        "Pontaro needs access to your camera and microphone to capture video and sound."));
    content->addSubview(MakePermissionBox("Camera", "Grant Camera Access", "grantCameraAccess:", owner,
                                          "cameraAccessDecided", "cameraAccessStatusImage"));
    content->addSubview(MakePermissionBox("Microphone", "Grant Microphone Access", "grantMicrophoneAccess:", owner,
                                          "microphoneAccessDecided", "microphoneAccessStatusImage"));
    auto quit = std::make_shared<NSButton>("Quit");
    quit->setAction("cancel:");
    Bind(*quit, "hidden", owner, "quitHidden");
    Bind(*quit, "enabled", owner, "quitEnabled");
    auto finish = std::make_shared<NSButton>("Continue");
    finish->setAction("finish:");
    Bind(*finish, "hidden", owner, "finishHidden");
    Bind(*finish, "enabled", owner, "finishEnabled");
    content->addSubview(quit);
    content->addSubview(finish);
    window->setContentView(content);
    return window;
}

} // namespace

void DXUApplicationNibs::Register()
{
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        NSNibRegistry::GetInstance().registerNib(kWindowNibName, MakePreferencesWindow);
        NSNibRegistry::GetInstance().registerNib(kAccessWindowNibName, MakeAccessWindow);
    });
}
