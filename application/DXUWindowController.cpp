/*
 * Registers the application's nibs on construction, localises the window once it has loaded and
 * passes its closing on to the block set by the opener.
 */
#include "application/DXUWindowController.h"

#include "application/DXUApplicationNibs.h"
#include "application/localization/NSResponderLocalization.h"

DXUWindowControllerPtr DXUWindowController::windowController()
{
    return std::make_shared<DXUWindowController>();
}

DXUWindowController::DXUWindowController() : NSWindowController(DXUApplicationNibs::kWindowNibName)
{
    DXUApplicationNibs::Register();
}

void DXUWindowController::windowDidLoad()
{
    NSWindowController::windowDidLoad();
    // Localising needs the loaded views, so the base class goes first; without a window there is
    // nothing to translate.
    if (NSWindowPtr loaded = window())
        NSResponderLocalization::localize(*loaded);
}

void DXUWindowController::windowWillClose(const NSNotification& notification)
{
    if (!mWindowWillClose)
        return;
    // The block may drop the last other hold on this controller.
    std::shared_ptr<NSObject> keep = shared_from_this();
    // Called through a copy, since the block may set or clear the stored one while it runs.
    const WindowWillCloseBlock block = mWindowWillClose;
    block(*this, notification);
}

ObjCClass* DXUWindowController::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("DXUWindowController", NSWindowController::Class());
    return sClass;
}
