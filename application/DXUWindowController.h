#pragma once

#include "platform/appkit/NSWindowController.h"
#include "platform/appkit/NSWindowDelegate.h"

#include <functional>
#include <memory>

class DXUWindowController;
using DXUWindowControllerPtr = std::shared_ptr<DXUWindowController>;

// The controller of the preferences window, which it makes from the window
// nib "DXUWindow", localises once loaded and serves as delegate of. Whoever
// opens the window learns through a block when it closes.
class DXUWindowController : public NSWindowController, public NSWindowDelegate {
public:
    using WindowWillCloseBlock =
        std::function<void(DXUWindowController& controller, const NSNotification& notification)>;

    static DXUWindowControllerPtr windowController();

    DXUWindowController();

    const WindowWillCloseBlock& windowWillClose() const { return mWindowWillClose; }
    void setWindowWillClose(WindowWillCloseBlock block) { mWindowWillClose = std::move(block); }

    void windowDidLoad() override;
    void windowWillClose(const NSNotification& notification) override;

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    WindowWillCloseBlock mWindowWillClose;
};
