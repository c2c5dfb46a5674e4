/*
 * Adds a title to a plain view. The title is only stored here, and changing it triggers no redraw
 * or other call.
 */
#pragma once

#include "platform/appkit/NSView.h"

#include <string>

// A box that groups views under a title.
class NSBox : public NSView {
public:
    explicit NSBox(std::string title = std::string()) : mTitle(std::move(title)) {}

    const std::string& title() const { return mTitle; }
    void setTitle(std::string title) { mTitle = std::move(title); }

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    std::string mTitle;
};
