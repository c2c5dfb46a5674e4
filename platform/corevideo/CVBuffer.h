#pragma once

// Attachments of CoreVideo buffers: counted values under CFString keys,
// retained while attached.

#include "platform/corefoundation/CFBase.h"

class CVPixelBufferObject;

using CVAttachmentMode = uint32_t;
inline constexpr CVAttachmentMode kCVAttachmentMode_ShouldNotPropagate = 0;
inline constexpr CVAttachmentMode kCVAttachmentMode_ShouldPropagate = 1;

// The value, not retained; null when missing. The mode, when asked, is the
// one it was attached with.
CFTypeRef CVBufferGetAttachment(CVPixelBufferObject* buffer, CFStringRef key, CVAttachmentMode* attachmentMode);
// Adds or replaces; a null value removes the key.
void CVBufferSetAttachment(CVPixelBufferObject* buffer, CFStringRef key, CFTypeRef value,
                           CVAttachmentMode attachmentMode);
void CVBufferRemoveAttachment(CVPixelBufferObject* buffer, CFStringRef key);

// A pixel-buffer attribute: a dictionary of attachments that every buffer
// made with the attributes (a pool's buffers) carries, to be propagated.
extern const CFStringRef kCVBufferPropagatedAttachmentsKey;
