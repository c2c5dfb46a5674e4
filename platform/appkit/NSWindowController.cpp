/*
 * Loads a window on first request and keeps window, controller and content view controller linked.
 * The controller owns the window, which points back weakly. The window and the content view
 * controller may be set in either order, since each setter installs the view once both exist.
 */
#include "platform/appkit/NSWindowController.h"

#include "platform/appkit/NSNibRegistry.h"

NSWindowPtr NSWindowController::window()
{
    if (!mWindow) {
        windowWillLoad();
        loadWindow();
        if (mWindow)
            windowDidLoad();
    }
    return mWindow;
}

void NSWindowController::loadWindow()
{
    if (mWindowNibName.empty())
        return;
    // Going through setWindow links the controller and installs any content view before
    // windowDidLoad runs.
    setWindow(std::dynamic_pointer_cast<NSWindow>(
        NSNibRegistry::GetInstance().instantiate(mWindowNibName, shared_from_this())));
}

void NSWindowController::setWindow(NSWindowPtr window)
{
    // The replaced window may live on elsewhere, so its link to this controller is cleared.
    if (mWindow)
        mWindow->setWindowController(nullptr);
    mWindow = std::move(window);
    if (mWindow) {
        mWindow->setWindowController(std::static_pointer_cast<NSWindowController>(shared_from_this()));
        if (mContentViewController)
            mWindow->setContentView(mContentViewController->view());
    }
}

void NSWindowController::setContentViewController(NSViewControllerPtr controller)
{
    mContentViewController = std::move(controller);
    if (mContentViewController) {
        mContentViewController->setNextResponder(std::static_pointer_cast<NSResponder>(shared_from_this()));
        // Asking for window() may load it, and setWindow then installs the view already; doing so
        // again ends in the same state.
        if (NSWindowPtr shown = window())
            shown->setContentView(mContentViewController->view());
    }
}

void NSWindowController::showWindow(const id& sender)
{
    if (NSWindowPtr shown = window())
        shown->makeKeyAndOrderFront(sender);
}

void NSWindowController::close()
{
    // Reads the field, not window(), so closing never loads a window merely to close it.
    if (mWindow)
        mWindow->close();
}

ObjCClass* NSWindowController::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSWindowController", NSResponder::Class());
    return sClass;
}
