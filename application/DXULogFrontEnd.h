#pragma once

#include "platform/appkit/NSAlert.h"

#include <string>
#include <vector>

// The application without a terminal: no menu is shown; the log tells of
// every change of the validated status menu and of the status item's image,
// of each alert (answered with its last button) and of each address opened.
class DXULogFrontEnd {
public:
    DXULogFrontEnd() = default;
    ~DXULogFrontEnd() { Stop(); }
    DXULogFrontEnd(const DXULogFrontEnd&) = delete;
    DXULogFrontEnd& operator=(const DXULogFrontEnd&) = delete;

    // Main thread.
    void Start();
    void Stop();

private:
    void StatusChanged();

    bool mStarted = false;
    int mStatusBarToken = 0;
    NSAlert::Presenter mFormerPresenter;
    std::string mIcon;
    std::vector<std::string> mMenuLines;
};
