#pragma once

// Turning JSON trees into text: compact, or laid out with line feeds and one
// tab per level. Members are written in a fixed order, so the same tree always
// gives the same text.

#include <string>

#include "portable-core/JSON/CQJSON.h"
#include "portable-core/JSON/CQJSONParseBuffer.h"

// Writes node as JSON text into out (replacing its content). A null indent
// gives compact text; otherwise the layout starts at the level *indent holds,
// which is back at that value on return.
void Serialize(const CQJSON* node, std::string& out, int* indent);

// The same, appending to a caller's buffer.
void SerializeToBuffer(const CQJSON* node, const CQJSONParseBufferPtr& buffer, int* indent);

// Writes a container and everything below it, keeping the open containers
// on a list of its own rather than on the stack, so that any depth can be
// written. Other kinds write themselves.
void CQJSONWriteTree(const CQJSON* root, int* indent, CQJSONParseBuffer& buffer);

// Layout step used by the container kinds: changes the level by change and
// writes the line break and tabs that the layout asks for.
void CQJSONWriteLayout(int* indent, int change, CQJSONParseBuffer& buffer);

// Appends text as the inside of a JSON string literal (without quotes).
void CQJSONAppendEscaped(const std::string& text, CQJSONParseBuffer& buffer);
