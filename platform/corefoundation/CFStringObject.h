#pragma once

#include "platform/corefoundation/CFObject.h"
#include "platform/corefoundation/CFString.h"

#include <cstdint>
#include <optional>
#include <string>

// A Core Foundation string: its UTF-16 units.
class CFStringObject : public CFObject {
public:
    explicit CFStringObject(std::u16string units) : mUnits(std::move(units)) {}

    CFTypeID GetTypeID() const override { return CFStringGetTypeID(); }
    bool Equals(const CFObject& other) const override;
    std::string Describe() const override;

    const std::u16string& GetUnits() const { return mUnits; }

    // The whole string as UTF-8, up to any zero unit; empty for null or a
    // string that does not convert.
    static std::string UTF8Of(CFStringRef string);

    // The units of text in an encoding; empty when the text is not valid in
    // it or the encoding is unknown.
    static std::optional<std::u16string> Decode(const uint8_t* bytes, size_t length, CFStringEncoding encoding);
    // The bytes of one code point in an encoding; 0 bytes when it cannot be
    // held. Writes at most 4 bytes to out.
    static int EncodeCodePoint(char32_t codePoint, CFStringEncoding encoding, uint8_t out[4]);

private:
    std::u16string mUnits;
};
