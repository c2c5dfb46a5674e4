#pragma once

#include "platform/corefoundation/CFString.h"

#include <string>

// The string's text in an encoding, converted 512 bytes at a time. Empty
// for a null or empty string, and whenever a character cannot be held by
// the encoding (text converted before it is dropped too).
std::string KTAVStringFromCFString(CFStringRef string, CFStringEncoding encoding);
