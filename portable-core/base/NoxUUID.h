#pragma once

#include <string>

// Universally unique identifiers as text: 36 characters, hexadecimal groups
// of 8, 4, 4, 4 and 12 joined by "-".

// A new random identifier in upper case (engine object ids).
std::string GenerateUUIDString();
// The lower-case text of a 16-byte identifier.
std::string UUIDToString(const unsigned char uuid[16]);

// Thin forms of the system calls.
void GenerateUUID(unsigned char uuid[16]);
bool IsValidUUIDString(const char* text);
void UUIDUnparseLower(const unsigned char uuid[16], char out[37]);
