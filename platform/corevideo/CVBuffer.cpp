/*
 * Passes attachment calls on to the pixel buffer object, which holds the values. Without a buffer,
 * setting and removing do nothing and getting returns null, leaving attachmentMode unwritten.
 */
#include "platform/corevideo/CVBuffer.h"

#include "platform/corevideo/CVPixelBufferObject.h"

const CFStringRef kCVBufferPropagatedAttachmentsKey = CFSTR("PropagatedAttachments");

CFTypeRef CVBufferGetAttachment(CVPixelBufferObject* buffer, CFStringRef key, CVAttachmentMode* attachmentMode)
{
    if (!buffer || !key)
        return nullptr;
    return buffer->GetAttachment(key, attachmentMode);
}

void CVBufferSetAttachment(CVPixelBufferObject* buffer, CFStringRef key, CFTypeRef value,
                           CVAttachmentMode attachmentMode)
{
    if (buffer)
        buffer->SetAttachment(key, value, attachmentMode);
}

void CVBufferRemoveAttachment(CVPixelBufferObject* buffer, CFStringRef key)
{
    // A null value is what removes the key.
    if (buffer)
        buffer->SetAttachment(key, nullptr, 0);
}
