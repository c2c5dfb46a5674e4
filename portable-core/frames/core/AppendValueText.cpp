/*
 * Writes pointers into log text as a type name and an address. Raw pointers show the address they
 * hold, whereas counted pointers show where the counted pointer itself is stored, so two of them
 * that share one object print different addresses.
 */
#include "portable-core/frames/core/AppendValueText.h"

#include <typeinfo>

#include "portable-core/base/NoxTypeName.h"

namespace {

// The type's name as the compiler records it, without its leading digits.
void AppendPointer(CLogText& text, const char* typeName, const void* value)
{
    text.Append("(");
    text.Append(typeName);
    text.AppendFormat(20, " *) %p", value);
}

void AppendCounted(CLogText& text, const std::type_info& type, const void* address)
{
    text.Append(StripTypeKeyword(type.name()));
    text.AppendFormat(16, " @ %p", address);
}

}  // namespace

void AppendValueText(CLogText& text, const void* value)
{
    AppendPointer(text, "void const", value);
}

void AppendValueText(CLogText& text, const CAbstractFrame* value)
{
    // The pointer type is named because the class is only declared here, and typeid of an
    // incomplete class does not compile. Under the Itanium C++ ABI the name is
    // "P14CAbstractFrame"; the + 1 skips the P, and stripping the digits leaves "CAbstractFrame".
    AppendPointer(text, StripTypeKeyword(typeid(CAbstractFrame*).name() + 1), value);
}

void AppendValueText(CLogText& text, const CAbstractFrameConversionNode* value)
{
    AppendPointer(text, StripTypeKeyword(typeid(CAbstractFrameConversionNode*).name() + 1), value);
}

void AppendValueText(CLogText& text, const CCountedPtr<CAbstractFrameDevice>& value)
{
    AppendCounted(text, typeid(value), &value);
}

void AppendValueText(CLogText& text, const CCountedPtr<CAbstractLibraryLoaderSet>& value)
{
    AppendCounted(text, typeid(value), &value);
}

void AppendValueText(CLogText& text, const CCountedPtr<CAbstractSupportFactory>& value)
{
    AppendCounted(text, typeid(value), &value);
}
