#pragma once

#include "portable-core/objects/SignatureText.h"

// Names a list of types by text, the same in every module of the process,
// for registrations that belong to a type or to a constructor's arguments.
template <typename... TYPES>
class TSignatureIDString {
public:
    static const char* Get()
    {
        static const char* const text = MakeSignatureText(__PRETTY_FUNCTION__);
        return text;
    }
};
