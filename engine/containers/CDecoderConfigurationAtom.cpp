#include "engine/containers/CDecoderConfigurationAtom.h"

#include <cstdlib>
#include <cstring>

KTAVResult CDecoderConfigurationAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    CopyBytes(destination, mRecord.data(), static_cast<uint32_t>(mRecord.size()));
    *length = static_cast<uint32_t>(mRecord.size());
    return KTAVResult::Ok;
}

uint8_t* CDecoderConfigurationAtom::CopyPayload(const uint8_t* atom, uint32_t* size) {
    if (size != nullptr)
        *size = 0;
    if (atom == nullptr)
        return nullptr;
    // Taken unsigned, a size field below 8 wraps and fails the limit too.
    const uint32_t payload = SizeField(atom) - 8;
    if (payload > kMaxCopiedPayload)
        return nullptr;
    // An empty payload still gets a block of its own, so that null only ever
    // means a refusal.
    auto* copy = static_cast<uint8_t*>(std::malloc(payload == 0 ? 1 : payload));
    if (copy == nullptr)
        return nullptr;
    CopyBytes(copy, atom + 8, payload);
    if (size != nullptr)
        *size = payload;
    return copy;
}
