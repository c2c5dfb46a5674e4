#include "portable-core/frames/corevideo/CCoreVideoFrame.h"

CCoreVideoFrame::CCoreVideoFrame(const CAbstractFrameDevicePtr& device, const CAbstractFrameSpec& spec,
                                 CVImageBufferRef imageRef, const CAbstractFrameLockedPtr& aliasingParent) try
    : CAbstractFrame(spec, device, aliasingParent), ImageRef(imageRef)
{
} catch (...) {
    // The frame owned the reference from the start; nothing else will drop it.
    if (imageRef)
        CFRelease(imageRef);
}

CCoreVideoFrame::CCoreVideoFrame(const CAbstractFrameStorePtr& store, CVImageBufferRef imageRef) try
    : CAbstractFrame(store, CAbstractFrameLockedPtr()), ImageRef(imageRef)
{
} catch (...) {
    if (imageRef)
        CFRelease(imageRef);
}

CCoreVideoFrame::~CCoreVideoFrame()
{
    if (ImageRef)
        CFRelease(ImageRef);
}

void CCoreVideoFrame::Print(CLogText& text)
{
    text.AppendFormat(96, "[CoreVideoFrame:%p ImageRef:%p Spec:", static_cast<void*>(this),
                      static_cast<void*>(ImageRef));
    GetSpec().Print(text);
    text.Append("]");
}

AFResult CCoreVideoFrame::DoMap(CImageBufferSpec&, const CAbstractFrameMapMode&)
{
    return kAFResultNotMappable;
}

AFResult CCoreVideoFrame::DoUnmap()
{
    return kAFResultNotMappable;
}
