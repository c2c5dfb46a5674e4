#pragma once

#include <typeinfo>

#include "portable-core/base/NoxTypeName.h"
#include "portable-core/sockets/CDataTraits.h"
#include "portable-core/text/CLogText.h"

// The name a value's type shows in debug prints: the run-time type name
// without leading digits or a "class "-like keyword.
template <class T>
struct TPrintTypeName {
    static const char* Get() { return StripTypeKeyword(typeid(T).name()); }
};

template <>
struct TPrintTypeName<Int64> {
    static const char* Get() { return "Int64"; }
};

// Debug form of a value whose type has no printer of its own: "<type> @ <address>".
template <class T>
void TPrintValue(CLogText& text, const T& value)
{
    text.Append(TPrintTypeName<T>::Get());
    text.AppendFormat(32, " @ %p", static_cast<const void*>(&value));
}
