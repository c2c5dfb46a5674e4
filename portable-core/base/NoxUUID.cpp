/*
 * Wraps libuuid so that callers get strings or raw bytes without including its header.
 */
#include "portable-core/base/NoxUUID.h"

#include <uuid/uuid.h>

std::string GenerateUUIDString()
{
    uuid_t uuid;
    uuid_generate(uuid);
    // 36 characters plus the terminating null that the unparse call writes.
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

std::string UUIDToString(const unsigned char uuid[16])
{
    char text[37];
    uuid_unparse_lower(uuid, text);
    return text;
}

void GenerateUUID(unsigned char uuid[16])
{
    uuid_generate(uuid);
}

bool IsValidUUIDString(const char* text)
{
    uuid_t parsed;
    // Null is rejected before parsing; the parsed bytes are discarded.
    return text != nullptr && uuid_parse(text, parsed) == 0;
}

void UUIDUnparseLower(const unsigned char uuid[16], char out[37])
{
    uuid_unparse_lower(uuid, out);
}
