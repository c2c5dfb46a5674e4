#pragma once

#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/coregraphics/CGGeometry.h"
#include "platform/objc/NSObject.h"

#include <memory>

class NSGraphicsContext;
using NSGraphicsContextPtr = std::shared_ptr<NSGraphicsContext>;

// A drawing destination over a bitmap context. Not flipped, y grows upwards
// from the bottom edge, as drawing code expects; flipped, y grows downwards.
// The current context belongs to the calling thread alone.
class NSGraphicsContext : public NSObject {
public:
    // The context stays owned by the caller and must outlive this object.
    static NSGraphicsContextPtr graphicsContextWithCGContext(CGContextRef context, bool flipped);
    static NSGraphicsContextPtr currentContext();
    // Null clears it.
    static void setCurrentContext(NSGraphicsContextPtr context);

    CGContextRef CGContext() const { return mContext; }
    bool isFlipped() const { return mFlipped; }
    // A rectangle of this context's coordinates as the bitmap's rectangle,
    // y downwards from the top row.
    CGRect bitmapRect(CGRect rect) const;

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

    NSGraphicsContext(CGContextRef context, bool flipped) : mContext(context), mFlipped(flipped) {}

private:
    CGContextRef mContext;
    bool mFlipped;
};
