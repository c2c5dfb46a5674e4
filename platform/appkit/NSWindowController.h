#pragma once

#include "platform/appkit/NSResponder.h"
#include "platform/appkit/NSViewController.h"
#include "platform/appkit/NSWindow.h"

#include <memory>
#include <string>

// A window controller: its window, made from its window nib on first use
// (windowWillLoad, the nib, then windowDidLoad), and an optional content
// view controller whose view becomes the window's content view. The object
// must be held by a shared pointer before its window is asked for.
class NSWindowController : public NSResponder {
public:
    explicit NSWindowController(std::string windowNibName = std::string()) : mWindowNibName(std::move(windowNibName))
    {
    }

    const std::string& windowNibName() const { return mWindowNibName; }
    // Loads the window when needed; null when the nib made none.
    NSWindowPtr window();
    void setWindow(NSWindowPtr window);
    bool isWindowLoaded() const { return mWindow != nullptr; }
    virtual void windowWillLoad() {}
    virtual void loadWindow();
    virtual void windowDidLoad() {}

    const NSViewControllerPtr& contentViewController() const { return mContentViewController; }
    void setContentViewController(NSViewControllerPtr controller);

    void showWindow(const id& sender);
    void close();

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    std::string mWindowNibName;
    NSWindowPtr mWindow;
    NSViewControllerPtr mContentViewController;
};
