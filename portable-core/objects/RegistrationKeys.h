#pragma once

// Keys of the registrations that belong to a type; the type's signature text
// goes beside the key.
inline constexpr char kAppVarKeyDynamicCast[] = "@DC";
inline constexpr char kAppVarKeyConstructor[] = "@CT";
inline constexpr char kAppVarKeySingleton[] = "@ST";

// Runs one static member's registration once per module, however many source
// files carry its initialiser: registers, installs the release as an exit
// handler of the module, then sets the guard. Static initialisers run on one
// thread, so the guard is a plain byte. True when it registered.
bool RunGuardedRegistration(unsigned char& guard, void (*registerMember)(), void (*releaseMember)());
