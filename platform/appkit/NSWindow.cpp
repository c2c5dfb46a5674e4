/*
 * Ties a window to its content view, its controller and the application's record of windows.
 * Showing and hiding flip the visible flag before the application is told. Closing runs in a fixed
 * order: delegate, notification, flag, application. Events that reach the window pass on to its
 * controller while that is alive.
 */
#include "platform/appkit/NSWindow.h"

#include "platform/appkit/NSApplication.h"

#include "platform/appkit/NSWindowController.h"
#include "platform/foundation/NSNotificationCenter.h"

const NSNotificationName NSWindowWillCloseNotification = "NSWindowWillCloseNotification";

void NSWindow::setContentView(NSViewPtr view)
{
    if (mContentView)
        mContentView->setWindowOfTree(nullptr);
    mContentView = std::move(view);
    if (mContentView) {
        // Must come before the new window is set, because leaving a superview clears the window of
        // the whole subtree.
        mContentView->removeFromSuperview();
        // With no shared owner, lock() gives null here, where shared_from_this() would throw.
        mContentView->setWindowOfTree(std::static_pointer_cast<NSWindow>(weak_from_this().lock()));
    }
}

void NSWindow::setWindowController(const std::shared_ptr<NSWindowController>& controller)
{
    mWindowController = controller;
}

void NSWindow::makeKeyAndOrderFront(const id&)
{
    mVisible = true;
    NSApplication::sharedApplication()->windowDidBecomeKey(std::static_pointer_cast<NSWindow>(weak_from_this().lock()));
}

void NSWindow::orderOut(const id&)
{
    mVisible = false;
    NSApplication::sharedApplication()->windowDidLeaveScreen(this);
}

void NSWindow::close()
{
    // A second close, or one after orderOut, returns here, so neither the delegate nor observers
    // hear of it.
    if (!mVisible)
        return;
    // The delegate may drop the last other hold on the window.
    std::shared_ptr<NSObject> keep = shared_from_this();
    NSNotification notification(NSWindowWillCloseNotification, keep);
    if (std::shared_ptr<NSWindowDelegate> told = delegate())
        told->windowWillClose(notification);
    NSNotificationCenter::defaultCenter().postNotification(notification);
    mVisible = false;
    NSApplication::sharedApplication()->windowDidLeaveScreen(this);
}

std::shared_ptr<NSResponder> NSWindow::nextResponder() const
{
    if (std::shared_ptr<NSWindowController> controller = windowController())
        return controller;
    return NSResponder::nextResponder();
}

ObjCClass* NSWindow::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSWindow", NSResponder::Class());
    return sClass;
}
