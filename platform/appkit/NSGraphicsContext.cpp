/*
 * Keeps one current drawing context for each thread and converts its rectangles into bitmap rows,
 * which count downwards from the top.
 */
#include "platform/appkit/NSGraphicsContext.h"

namespace {

thread_local NSGraphicsContextPtr tCurrentContext;

} // namespace

NSGraphicsContextPtr NSGraphicsContext::graphicsContextWithCGContext(CGContextRef context, bool flipped)
{
    if (context == nullptr)
        return nullptr;
    return std::make_shared<NSGraphicsContext>(context, flipped);
}

NSGraphicsContextPtr NSGraphicsContext::currentContext()
{
    return tCurrentContext;
}

void NSGraphicsContext::setCurrentContext(NSGraphicsContextPtr context)
{
    tCurrentContext = std::move(context);
}

CGRect NSGraphicsContext::bitmapRect(CGRect rect) const
{
    if (mFlipped)
        return rect;
    const CGFloat height = CGFloat(CGBitmapContextGetHeight(mContext));
    // The rectangle's top edge gives the distance from the top row: with bitmap height 100, y 10
    // and rectangle height 20 the result starts at 100 - 10 - 20 = 70.
    return CGRectMake(rect.origin.x, height - rect.origin.y - rect.size.height, rect.size.width, rect.size.height);
}

ObjCClass* NSGraphicsContext::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSGraphicsContext", nullptr);
    return sClass;
}
