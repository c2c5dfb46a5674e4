#pragma once

#include "platform/appkit/NSViewController.h"
#include "platform/objc/ObjCTypes.h"

#include <functional>

// The places where start-up hands over to its helpers: the update
// framework, the login item, the usage ping and the preferences view. Each
// is a function a test may set in place of the real step; an empty one
// (the default) runs the real step.
class DXUApplicationSeams {
public:
    static DXUApplicationSeams& Shared();
    // Back to the defaults.
    void Reset();

    std::function<void()> setUpUpdater;
    std::function<void()> updateLoginItem;
    std::function<void(const id& sender)> checkForUpdates;
    std::function<void()> runUsagePing;
    std::function<NSViewControllerPtr()> makePreferencesViewController;

private:
    DXUApplicationSeams() { Reset(); }
};
