/*
 * Names the media types as string constants, which compare by content.
 */
#pragma once

#include <string>

using AVMediaType = std::string;

extern const AVMediaType AVMediaTypeVideo;
extern const AVMediaType AVMediaTypeAudio;
extern const AVMediaType AVMediaTypeMuxed;
