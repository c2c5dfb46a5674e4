#pragma once

#include "platform/appkit/NSAppearance.h"
#include "platform/appkit/NSResponder.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindowDelegate.h"
#include "platform/foundation/NSNotification.h"

#include <memory>
#include <optional>
#include <string>

class NSWindowController;
class NSWindow;
using NSWindowPtr = std::shared_ptr<NSWindow>;

// Posted through the default notification centre with the window as sender
// when it closes, after its delegate was told.
extern const NSNotificationName NSWindowWillCloseNotification;

// A window: its title (a window made without one has no title object at
// all), frame autosave name, content view, delegate and controller (both
// held weakly), appearance and whether it is on screen.
class NSWindow : public NSResponder {
public:
    const std::optional<std::string>& titleObject() const { return mTitle; }
    // The title, empty when there is no title object.
    std::string title() const { return mTitle.value_or(std::string()); }
    void setTitle(std::string title) { mTitle = std::move(title); }
    const std::string& frameAutosaveName() const { return mFrameAutosaveName; }
    void setFrameAutosaveName(std::string name) { mFrameAutosaveName = std::move(name); }

    const NSViewPtr& contentView() const { return mContentView; }
    // The former content view leaves the window; the new one joins it.
    void setContentView(NSViewPtr view);

    std::shared_ptr<NSWindowDelegate> delegate() const { return mDelegate.lock(); }
    void setDelegate(const std::shared_ptr<NSWindowDelegate>& delegate) { mDelegate = delegate; }
    std::shared_ptr<NSWindowController> windowController() const { return mWindowController.lock(); }
    void setWindowController(const std::shared_ptr<NSWindowController>& controller);

    const NSAppearancePtr& appearance() const { return mAppearance; }
    void setAppearance(NSAppearancePtr appearance) { mAppearance = std::move(appearance); }

    bool isVisible() const { return mVisible; }
    void makeKeyAndOrderFront(const id& sender);
    void orderOut(const id& sender);
    void center() {}
    // Tells the delegate and the notification centre, then leaves the
    // screen. A window that is not on screen closes without telling.
    void close();

    std::shared_ptr<NSResponder> nextResponder() const override;
    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    std::optional<std::string> mTitle;
    std::string mFrameAutosaveName;
    NSViewPtr mContentView;
    std::weak_ptr<NSWindowDelegate> mDelegate;
    std::weak_ptr<NSWindowController> mWindowController;
    NSAppearancePtr mAppearance;
    bool mVisible = false;
};
