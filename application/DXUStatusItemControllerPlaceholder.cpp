// The placeholder picture of DXUStatusItemController: what NDI receivers see
// while no live picture flows.

#include "application/DXUStatusItemController.h"
#include "application/EngineFacade.h"
#include "platform/appkit/NSGraphicsContext.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/NSStringDrawing.h"
#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/foundation/NSLog.h"

#include <cassert>

// The callback runs at most once, and not at all when no bitmap can be made, so callers cannot
// count on a picture.
void DXUStatusItemController::_produceNDIPlaceholderImageWithMessage(const std::optional<std::string>& message,
                                                                     const std::optional<std::string>& deviceName,
                                                                     const PlaceholderImageCallback& callback)
{
    const NSStringAttributes messageAttributes{"Helvetica-Bold", 34, 1.0, 1.0, NSStringAttributes::Alignment::Center};
    const NSStringAttributes nameAttributes{"Helvetica-Bold", 22, 1.0, 0.5, NSStringAttributes::Alignment::Center};

    // Read on each call, so a changed output resolution takes effect with the next picture.
    const KTAVEngineSettings settings = mEngine->GetEngineSettings();
    const int32_t width = settings.corvane.maxResolutionWidth;
    const int32_t height = settings.corvane.maxResolutionHeight;

    CGColorSpaceRef space = CGColorSpaceCreateWithName(kCGColorSpaceITUR_709);
    // Both sides are tested before the casts to size_t, which would turn -1 into a huge number.
    CGContextRef context =
        width > 0 && height > 0
            ? CGBitmapContextCreate(nullptr, size_t(width), size_t(height), 8, 0, space, kCGImageAlphaPremultipliedFirst)
            : nullptr;
    if (context == nullptr) {
        // A size the settings should never hold: no picture rather than a skewed one.
        NSLog("placeholder: no picture of %d x %d pixels", width, height);
        CGColorSpaceRelease(space);
        return;
    }
    // The image and text calls below take no context argument; they draw into the current one, so
    // it must be set first.
    NSGraphicsContext::setCurrentContext(NSGraphicsContext::graphicsContextWithCGContext(context, false));

    const CGFloat W = width;
    const CGFloat H = height;
    if (NSImagePtr background = NSImage::imageNamed("BroadcastEndInfo"))
        background->drawInRect(CGRectMake(0, 0, W, H));
    if (message) {
        const CGSize text = NSStringDrawing::boundingRectWithSize(*message, CGSizeMake(W, H), messageAttributes).size;
        // Centred by the measured size: text of 600 x 40 in 1920 x 1080 starts at x 660, y 520.
        NSStringDrawing::drawInRect(*message, CGRectMake((W - text.width) / 2, (H - text.height) / 2, text.width,
                                                         text.height),
                                    messageAttributes);
    }
    if (deviceName) {
        const CGSize text = NSStringDrawing::boundingRectWithSize(*deviceName, CGSizeMake(W, H), nameAttributes).size;
        // The context is not flipped, so y counts up from the bottom edge: a name 26 high fills 26
        // to 52, leaving one text height free below it.
        NSStringDrawing::drawInRect(*deviceName, CGRectMake((W - text.width) / 2, text.height, text.width, text.height),
                                    nameAttributes);
    }

    // Rows of exactly W x 4 bytes: both readers take the vector as such.
    const size_t bytesPerRow = CGBitmapContextGetBytesPerRow(context);
    // The context was created with 0 bytes per row and so chose its own row length. A width of
    // 1920 must give 7680, with no padding.
    assert(bytesPerRow == size_t(width) * 4);
    const uint8_t* data = CGBitmapContextGetData(context);
    // A copy, independent of the context released below. It lives only until this method returns,
    // so a callback that needs the pixels later must copy them.
    std::vector<uint8_t> bytes(data, data + bytesPerRow * size_t(height));
    assert(bytes.size() == size_t(width) * size_t(height) * 4);
    callback(bytes, CGSizeMake(W, H));

    // Cleared before the release, so that the current context does not outlive the bitmap it draws
    // into.
    NSGraphicsContext::setCurrentContext(nullptr);
    CGContextRelease(context);
    CGColorSpaceRelease(space);
}
