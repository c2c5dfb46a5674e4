#pragma once

#include "platform/appkit/NSControl.h"

#include <string>

// A push button or check box with a title.
class NSButton : public NSControl {
public:
    explicit NSButton(std::string title = std::string()) : mTitle(std::move(title)) {}

    const std::string& title() const { return mTitle; }
    void setTitle(std::string title) { mTitle = std::move(title); }
    // A click: sends the action when the button is enabled and visible.
    bool performClick();

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    std::string mTitle;
};
