#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "portable-core/objects/CAppVar.h"
#include "portable-core/objects/CAppVarRegistry.h"

// Each module of the process has its own copy of these functions and of the
// static data behind them; what the modules share is the registry block.

// 1 for the main executable, else the address of the module's id variable.
uint64_t GetModuleID();
uint64_t GetExeModuleID();

// The registry as this module knows it, looked up once; null without one.
CAppVarRegistry* GetAppVarRegistry();
CAppVarRegistry* AcquireAppVarRegistry();
// The registry published for this process, or a new one made and published.
CAppVarRegistry* FindOrCreateAppVarRegistry();
// The same through a given environment variable. An address read from it is
// used only when the registry's tag is found there.
CAppVarRegistry* FindOrCreateAppVarRegistryNamed(const char* variableName);
bool PublishAppVarRegistry(const char* variableName, CAppVarRegistry* registry);
void ReleaseAllAppVars();
// When nobody uses the registry: removes the process's variable that names
// it and frees the block (published again instead when a user came).
void FreeAppVarRegistry(CAppVarRegistry* registry);
// The same through a given environment variable; true when it was freed.
bool FreeAppVarRegistryNamed(const char* variableName, CAppVarRegistry* registry);

// "VelmoraAppVarRegistry" and the process id as 16 upper-case hex digits.
std::string AppVarRegistryVariableName(uint64_t processId);
// "AV", the address as 16 upper-case hex digits, "."; empty for null.
std::string AppVarRegistryVariableValue(const CAppVarRegistry* registry);
// The address in a value of that form, or 0 when it does not parse.
uintptr_t ParseAppVarRegistryVariableValue(const char* value);

// This module's handle list (newest first).
void LinkAppVarHandle(CAppVarHandle* handle);
void UnlinkAppVarHandle(CAppVarHandle* handle);
CAppVarHandle* FirstAppVarHandle();

// The process-wide counter of recycled-object serial numbers.
struct EnsureGlobalUniqueIDs {
    explicit EnsureGlobalUniqueIDs(int32_t start);
    std::atomic<int32_t> mCounter;
};

template <>
void CAppVar<EnsureGlobalUniqueIDs>::DoDestruct(CAppVarDatum& datum);

CAppVar<EnsureGlobalUniqueIDs>& GetEnsureGlobalUniqueIDsVariable();
