#pragma once

#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSMenu.h"
#include "platform/objc/NSObject.h"

#include <functional>
#include <memory>

// One item of the status bar: its length, the button's image and alternate
// image, the button cell's highlight mask and the menu it opens. Every change
// is told to the bar's listeners, so front ends redraw.
class NSStatusItem : public NSObject {
public:
    explicit NSStatusItem(double length, std::function<void()> changed)
        : mLength(length), mChanged(std::move(changed))
    {
    }

    double length() const { return mLength; }
    const NSImagePtr& image() const { return mImage; }
    void setImage(NSImagePtr image);
    const NSImagePtr& alternateImage() const { return mAlternateImage; }
    void setAlternateImage(NSImagePtr image);
    long highlightsBy() const { return mHighlightsBy; }
    void setHighlightsBy(long mask);
    const NSMenuPtr& menu() const { return mMenu; }
    void setMenu(NSMenuPtr menu);

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    friend class NSStatusBar;
    void tell() const;

    const double mLength;
    NSImagePtr mImage;
    NSImagePtr mAlternateImage;
    long mHighlightsBy = 0;
    NSMenuPtr mMenu;
    // Cleared when the bar removes the item.
    std::function<void()> mChanged;
};

using NSStatusItemPtr = std::shared_ptr<NSStatusItem>;
