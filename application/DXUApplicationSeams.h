#pragma once

#include "platform/appkit/NSViewController.h"
#include "platform/objc/ObjCTypes.h"

#include <functional>

class DXUStatusItemController;

// The places where start-up and the status menu hand over to parts built
// elsewhere: the update framework, the login item, the usage ping, the
// preferences view, and capture control with its watchdog and placeholder.
// Each is a function a test may replace; the defaults do the least the
// application needs. The capture hooks are empty by default: the
// controller's own capture control runs; a test that sets one takes that
// step over.
class DXUApplicationSeams {
public:
    static DXUApplicationSeams& Shared();
    // Back to the defaults.
    void Reset();

    std::function<void()> setUpUpdater;
    std::function<void()> updateLoginItem;
    std::function<void(const id& sender)> checkForUpdates;
    std::function<void()> runUsagePing;
    // Null: the preferences window opens without a view.
    std::function<NSViewControllerPtr()> makePreferencesViewController;

    // Capture control (empty: the controller's own); startCapture answers
    // whether capture runs.
    std::function<bool(DXUStatusItemController& controller)> startCapture;
    std::function<void(DXUStatusItemController& controller)> stopCapture;
    std::function<void(DXUStatusItemController& controller, bool active)> setNoDeviceSourceActive;
    std::function<void(DXUStatusItemController& controller)> updateWatchDog;
    std::function<void(DXUStatusItemController& controller)> updateNDISinkPlaceholderImage;

private:
    DXUApplicationSeams() { Reset(); }
};
