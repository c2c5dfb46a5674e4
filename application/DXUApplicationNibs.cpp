/*
 * Builds the application's windows and the preferences view in code and registers each builder
 * under a nib name. When a nib is asked for, its builder receives the owner, creates the controls
 * and binds them to the owner's keys, so the owner's properties hold the state and the controls
 * mirror it. Buttons are given an action but no target, which leaves the responder chain to find
 * the handler. The preferences builder also fills its controller's outlets, which the other
 * builders do not need. Key and action names are plain strings here, so renaming one in an owner
 * has to be matched in this code.
 */
#include "application/DXUApplicationNibs.h"

#include "application/DXUAudioGainValueTransformer.h"
#include "application/DXUPreferencesViewController.h"
#include "application/DXUWindowController.h"
#include "platform/appkit/NSBox.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSNibRegistry.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSWindow.h"

#include <memory>
#include <mutex>

// Loading finds a builder by exactly this text, so a name must stay the same where it is
// registered and where it is requested.
const std::string DXUApplicationNibs::kWindowNibName = "DXUWindow";
const std::string DXUApplicationNibs::kAccessWindowNibName = "KTCCameraAndMicrophonAccessWindowController";
const std::string DXUApplicationNibs::kPreferencesViewNibName = "DXUPreferencesView";

namespace {

// A binding of the control's binding name to a key of the owner, through the
// named transformer when one is given.
void Bind(NSObject& control, const std::string& binding, const id& owner, const std::string& key,
          const std::string& transformerName = std::string())
{
    // Left without a value when no transformer is named, so that the binding passes the owner's
    // value through unchanged.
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
    // An empty view to start with; the content proper is set later through the window's
    // controller.
    window->setContentView(std::make_shared<NSView>());
    // An owner of another type makes the cast yield null, and the window then simply has no
    // delegate.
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
    // The key says whether the user has already decided, and the button must do the opposite:
    // decided true is negated to enabled false, so access can be requested only while the question
    // is open.
    Bind(*grant, "enabled", owner, decidedKey, "NSNegateBoolean");
    box->addSubview(image);
    box->addSubview(grant);
    return box;
}

// Both permission boxes come from the same helper and differ only in their titles, action and
// keys. The owner has to provide every key bound here, for the boxes as well as for the two
// buttons.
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
    // Hidden and enabled are separate keys for both buttons, so the owner can show a button that
    // cannot be pressed yet or swap one button for the other.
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

// A labelled row: a label and the control beside it.
std::shared_ptr<NSView> Row(const std::string& label, const NSViewPtr& control)
{
    auto row = std::make_shared<NSView>();
    row->addSubview(NSTextField::labelWithString(label));
    row->addSubview(control);
    return row;
}

// A pop-up whose items come from the owner's table (entries with "name" and
// "value") and whose selection is the owner's key.
std::shared_ptr<NSPopUpButton> TablePopUp(const id& owner, const std::string& contentKey, const std::string& selectedKey,
                                          const std::string& selectedBinding)
{
    auto popUp = std::make_shared<NSPopUpButton>();
    // The content is bound before the selection, so that the items are there when the selected
    // value is looked up among them.
    Bind(*popUp, "content", owner, contentKey);
    // The caller names the selection binding, since the pop-ups built here do not all use the same
    // one: the audio input uses "selectedObjectValue" and the stream format "selectedValue".
    Bind(*popUp, selectedBinding, owner, selectedKey);
    return popUp;
}

// The device family's own controls: colour range, audio input and gain.
std::shared_ptr<NSView> MakeSorrelRTView(const id& owner)
{
    auto view = std::make_shared<NSBox>("Device");
    auto range = std::make_shared<NSPopUpButton>();
    // The selection is bound by index, so this order is part of the stored meaning: Automatic is
    // 0, Limited 1 and Full 2. Reordering or inserting a title would change what an existing value
    // selects.
    for (const char* title : {"Automatic", "Limited", "Full"})
        range->addItemWithTitle(title);
    Bind(*range, "selectedIndex", owner, "selectedHDMIColorRange");
    view->addSubview(Row("HDMI Color Range:", range));
    view->addSubview(Row("Audio Input:", TablePopUp(owner, "sorrelRTAudioInputs", "selectedSorrelRTAudioInput",
                                                    "selectedObjectValue")));
    auto gain = std::make_shared<NSTextField>();
    Bind(*gain, "value", owner, "sorrelRTAudioGain");
    auto gainText = std::make_shared<NSTextField>();
    // A second field on the same key as the one above: the first shows the plain number, this one
    // the transformer's rendering of it. Both follow the one gain value, so they cannot drift
    // apart.
    Bind(*gainText, "value", owner, "sorrelRTAudioGain", DXUAudioGainValueTransformer::kName);
    auto gainRow = Row("Gain:", gain);
    gainRow->addSubview(gainText);
    view->addSubview(gainRow);
    return view;
}

// The box's state is the owner's key itself; no action is set, so whatever a change should cause
// has to happen in the owner's setter.
std::shared_ptr<NSButton> CheckBox(const std::string& title, const id& owner, const std::string& key)
{
    auto box = std::make_shared<NSButton>(title);
    Bind(*box, "value", owner, key);
    return box;
}

// A status image beside its text: bound to textKey, or the fixed text.
std::shared_ptr<NSView> StatusRow(const id& owner, const std::string& imageKey, const std::string& textKey,
                                  const std::string& fixedText, const std::string& colorKey)
{
    auto row = std::make_shared<NSView>();
    auto image = std::make_shared<NSImageView>();
    Bind(*image, "value", owner, imageKey);
    auto text = std::make_shared<NSTextField>(fixedText);
    // An empty key leaves the fixed text in place, as in the plug-in row; with a key the owner's
    // value supplies the text, as in the OBS version row. The image and the colour are bound in
    // both cases.
    if (!textKey.empty())
        Bind(*text, "value", owner, textKey);
    Bind(*text, "textColor", owner, colorKey);
    row->addSubview(image);
    row->addSubview(text);
    return row;
}

// No target is set, so the action is offered along the responder chain and the button does nothing
// useful unless someone there responds to it.
std::shared_ptr<NSButton> ActionButton(const std::string& title, const SEL& action)
{
    auto button = std::make_shared<NSButton>(title);
    button->setAction(action);
    return button;
}

// The preferences view: version, capture device, stream format, the device
// host with the family's sub-view, the options, OBS Studio's status and the
// links.
id MakePreferencesView(const id& owner)
{
    // Null for an owner of another type. The view is still built and bound then, but no outlets
    // are filled in at the end.
    auto controller = std::dynamic_pointer_cast<DXUPreferencesViewController>(owner);
    // Must come before the device view is made, because the gain text there refers to the
    // transformer by name.
    DXUAudioGainValueTransformer::Register();
    auto view = std::make_shared<NSView>();
    auto version = std::make_shared<NSTextField>();
    Bind(*version, "value", owner, "versionString");
    view->addSubview(Row("Version:", version));

    // Unlike the stream format, this pop-up gets no items and no binding here. The controller
    // receives it as an outlet and is told of a choice through the action.
    auto devices = std::make_shared<NSPopUpButton>();
    devices->setAction("capturePopUpSelectionChanged:");
    view->addSubview(Row("Capture Device:", devices));
    view->addSubview(Row("Stream Format:", TablePopUp(owner, "corvaneFormats", "selectedCorvaneFormatValue",
                                                      "selectedValue")));
    // An empty place for the controls of one device family. The family's view is handed over
    // separately and is not added to the host here.
    auto host = std::make_shared<NSView>();
    view->addSubview(host);

    auto options = std::make_shared<NSBox>("Options");
    options->addSubview(CheckBox("Launch at login", owner, "launchAtLogin"));
    options->addSubview(CheckBox("Restart capturing at launch", owner, "automaticallyRestartCapturing"));
    options->addSubview(CheckBox("Start OBS after capture start", owner, "automaticallyStartOBS"));
    view->addSubview(options);

    auto obs = std::make_shared<NSBox>("OBS Studio");
    obs->addSubview(StatusRow(owner, "obsAvailableImage", "obsAvailableVersion", "", "obsAvailableTextColor"));
    obs->addSubview(StatusRow(owner, "obsPluginAvailableImage", "", "NDI plugin", "obsPluginAvailableTextColor"));
    obs->addSubview(ActionButton("Download OBS", "downloadOBS:"));
    obs->addSubview(ActionButton("Download NDI plugin", "downloadNDIPlugin:"));
    obs->addSubview(ActionButton("Launch OBS", "launchOBS:"));
    view->addSubview(obs);
    view->addSubview(ActionButton("Check for updates", "checkForUpdates:"));

    // Everything the controller has to reach later is handed over here: the host, the family's
    // view, the constraint and the device pop-up.
    if (controller) {
        controller->deviceHostView = host;
        controller->sorrelRTView = MakeSorrelRTView(owner);
        // Holds the empty host at height 0, so it takes no room until a device view is wanted. The
        // controller keeps the constraint in order to change it later.
        controller->deviceViewHeightConstraint = std::make_shared<NSLayoutConstraint>("height == 0", std::vector<NSViewPtr>{host});
        host->addConstraints({controller->deviceViewHeightConstraint});
        controller->devicesPopUpButton = devices;
    }
    return view;
}

} // namespace

// May be called any number of times and from several threads: the builders are registered by the
// first call, and a concurrent caller waits until that is done. It has to run before any of these
// names is loaded.
void DXUApplicationNibs::Register()
{
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        NSNibRegistry::GetInstance().registerNib(kWindowNibName, MakePreferencesWindow);
        NSNibRegistry::GetInstance().registerNib(kAccessWindowNibName, MakeAccessWindow);
        NSNibRegistry::GetInstance().registerNib(kPreferencesViewNibName, MakePreferencesView);
    });
}
