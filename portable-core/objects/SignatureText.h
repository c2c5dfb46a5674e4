#pragma once

#include <cstdint>
#include <string>

// The significant part of a signature text: the argument list of the class
// name, or the whole text when it is not well formed; a comma-free piece
// loses a leading length prefix and one leading class/struct/union/enum
// keyword. Returns the start within the text and stores the length.
const char* ExtractSignatureTypes(const char* text, int32_t& length);

// Rewrites the pretty-function text of TSignatureIDString<...>::Get as either
// compiler prints it into one form:
//   static const char *TSignatureIDString<A, const B<C> &>::Get() [TYPES = <A, const B<C> &>]
// with a blank between two closing angle brackets in the class name only.
// A text of neither compiler's form comes back unchanged.
std::string NormaliseSignatureText(const char* prettyFunction);

// NormaliseSignatureText into storage that lives until the process ends.
const char* MakeSignatureText(const char* prettyFunction);
