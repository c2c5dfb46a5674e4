#pragma once

#include "platform/appkit/NSControl.h"
#include "platform/appkit/NSImage.h"

// A view that shows one image (or none).
class NSImageView : public NSControl {
public:
    const NSImagePtr& image() const { return mImage; }
    void setImage(NSImagePtr image) { mImage = std::move(image); }

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    NSImagePtr mImage;
};
