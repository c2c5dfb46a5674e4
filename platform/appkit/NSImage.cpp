#include "platform/appkit/NSImage.h"

#include "platform/foundation/NSBundle.h"

#include <fstream>

namespace {

uint32_t BigEndian32(const unsigned char* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

} // namespace

NSImagePtr NSImage::imageWithContentsOfFile(const std::string& path, const std::string& name)
{
    // The signature, then the first chunk, which must be IHDR with its size.
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char head[24] = {};
    std::ifstream file(path, std::ios::binary);
    if (!file.read(reinterpret_cast<char*>(head), sizeof head))
        return nullptr;
    for (size_t i = 0; i < sizeof kSignature; ++i)
        if (head[i] != kSignature[i])
            return nullptr;
    if (BigEndian32(head + 8) != 13 || std::string(reinterpret_cast<char*>(head + 12), 4) != "IHDR")
        return nullptr;
    const uint32_t width = BigEndian32(head + 16);
    const uint32_t height = BigEndian32(head + 20);
    if (width == 0 || height == 0)
        return nullptr;
    return std::make_shared<NSImage>(name, path, width, height);
}

NSImagePtr NSImage::imageNamed(const std::string& name)
{
    const std::string path = NSBundle::mainBundle()->pathForImageResource(name);
    return path.empty() ? nullptr : imageWithContentsOfFile(path, name);
}

bool NSImage::isEqual(const NSObject* other) const
{
    const auto* image = dynamic_cast<const NSImage*>(other);
    return image && image->mPath == mPath && image->mName == mName;
}

ObjCClass* NSImage::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSImage", nullptr);
    return sClass;
}
