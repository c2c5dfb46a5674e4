#pragma once

#include "platform/coregraphics/CGGeometry.h"
#include "platform/objc/NSObject.h"

#include <cstdint>
#include <memory>
#include <string>

class NSImage;
using NSImagePtr = std::shared_ptr<NSImage>;

// An image resource: a PNG file with its name and pixel size.
class NSImage : public NSObject {
public:
    // The PNG image resource of that name in the main bundle; null when
    // there is none or the file is no readable PNG.
    static NSImagePtr imageNamed(const std::string& name);
    // Null when the file is no readable PNG.
    static NSImagePtr imageWithContentsOfFile(const std::string& path, const std::string& name = std::string());

    const std::string& name() const { return mName; }
    const std::string& path() const { return mPath; }
    uint32_t width() const { return mWidth; }
    uint32_t height() const { return mHeight; }

    // Draws the whole picture scaled into the rectangle of the current
    // graphics context; nothing without a context or when the file no
    // longer reads.
    void drawInRect(CGRect rect) const;

    bool isEqual(const NSObject* other) const override;
    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

    NSImage(std::string name, std::string path, uint32_t width, uint32_t height)
        : mName(std::move(name)), mPath(std::move(path)), mWidth(width), mHeight(height)
    {
    }

private:
    std::string mName;
    std::string mPath;
    uint32_t mWidth;
    uint32_t mHeight;
};
