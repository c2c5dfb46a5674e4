#pragma once

#include "platform/mainconcept/MCCodecLibrary.h"

#include <new>
#include <utility>

// What a stream does behind its function table.
class MCStreamBackend {
public:
    virtual ~MCStreamBackend() = default;
    virtual uint32_t Feed(const uint8_t* bytes, uint32_t count) = 0;
    virtual uint32_t Info(uint32_t value, uint32_t id, void* pointer, uint32_t size) = 0;
    virtual void Finish(int32_t) {}
};

// A stream whose record and backend live in memory from the callback's
// "memAlloc", freed by its "memFree"; null when either is missing, memory
// runs out or the backend cannot be made.
template <class Backend, class... Args>
MCStream* MCOpenStream(MCResourceCallback callback, Args&&... args);

namespace MCStreamDetail {
extern const MCStreamTable kTable;
bool Allocators(MCResourceCallback callback, MCMemAlloc* alloc, MCMemFree* free);
} // namespace MCStreamDetail

template <class Backend, class... Args>
MCStream* MCOpenStream(MCResourceCallback callback, Args&&... args)
{
    MCMemAlloc alloc = nullptr;
    MCMemFree free = nullptr;
    if (!MCStreamDetail::Allocators(callback, &alloc, &free))
        return nullptr;
    auto* stream = static_cast<MCStream*>(alloc(sizeof(MCStream)));
    void* memory = alloc(sizeof(Backend));
    if (stream == nullptr || memory == nullptr) {
        free(stream);
        free(memory);
        return nullptr;
    }
    auto* backend = new (memory) Backend(std::forward<Args>(args)...);
    if (!backend->Opened()) {
        backend->~Backend();
        free(memory);
        free(stream);
        return nullptr;
    }
    stream->table = &MCStreamDetail::kTable;
    stream->state = static_cast<MCStreamBackend*>(backend);
    stream->memFree = free;
    return stream;
}
