/*
 * Sends the default logger's reference counting to TSingletonLocalStorage, so AddRef and Release
 * act on the storage's count, while Relay reports the whole length as if the line had been
 * written.
 */
#include "portable-core/logging/GlobalRelayLogger.h"

#include "portable-core/objects/TSingletonLocalStorage.h"

namespace {
using Storage = TSingletonLocalStorage<GlobalRelayLogger>;
}

GlobalRelayLogger::GlobalRelayLogger() = default;

GlobalRelayLogger::~GlobalRelayLogger() = default;

int GlobalRelayLogger::Relay(const char*, int, const char*, int length) { return length; }

uint32_t GlobalRelayLogger::AddSingletonRef() { return Storage::AddUse(); }

void GlobalRelayLogger::ReleaseSingletonRef() { Storage::ReleaseUse(); }

CCountedPtr<CRelayLogger> GlobalRelayLogger::GetInstance() { return Storage::GetOrCreate(); }

uint32_t GlobalRelayLogger::GetSingletonCount() { return Storage::GetCount(); }
