#pragma once

#include "platform/appkit/NSViewController.h"
#include "platform/objc/ObjCTypes.h"

#include <functional>

// The places where start-up hands over to parts built elsewhere: the update
// framework, the login item, the usage ping and the preferences view. Each
// is a function a test may replace; the defaults do the least the
// application needs.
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

private:
    DXUApplicationSeams() { Reset(); }
};
