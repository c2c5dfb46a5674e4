/*
 * Forwards the calls of a stream's function table to the virtual methods of the backend held in
 * its state field. MCOpenStream fills in the table, the backend and memFree; Release ends the
 * stream with that same memFree.
 */
#include "platform/mainconcept/MCStreamObject.h"

namespace {

MCStreamBackend* BackendOf(MCStream* stream)
{
    return stream != nullptr ? static_cast<MCStreamBackend*>(stream->state) : nullptr;
}

uint32_t Feed(MCStream* stream, const uint8_t* bytes, uint32_t count)
{
    MCStreamBackend* backend = BackendOf(stream);
    // Null bytes arrive at the backend with a count of 0, whatever the caller passed.
    return backend != nullptr ? backend->Feed(bytes, bytes != nullptr ? count : 0) : 0;
}

uint32_t Info(MCStream* stream, uint32_t value, uint32_t id, void* pointer, uint32_t size)
{
    MCStreamBackend* backend = BackendOf(stream);
    return backend != nullptr ? backend->Info(value, id, pointer, size) : 1;
}

void Finish(MCStream* stream, int32_t abort)
{
    if (MCStreamBackend* backend = BackendOf(stream))
        backend->Finish(abort);
}

void Release(MCStream* stream)
{
    if (stream == nullptr)
        return;
    // Copied out first because the record that holds it is freed too. The backend was built by
    // placement new, so its destructor is called by hand.
    MCMemFree free = stream->memFree;
    if (MCStreamBackend* backend = BackendOf(stream)) {
        backend->~MCStreamBackend();
        free(backend);
    }
    free(stream);
}

} // namespace

namespace MCStreamDetail {

const MCStreamTable kTable{nullptr, nullptr, nullptr, Feed, nullptr, Info, nullptr, Finish, Release};

bool Allocators(MCResourceCallback callback, MCMemAlloc* alloc, MCMemFree* free)
{
    if (callback == nullptr)
        return false;
    *alloc = reinterpret_cast<MCMemAlloc>(callback("memAlloc"));
    *free = reinterpret_cast<MCMemFree>(callback("memFree"));
    return *alloc != nullptr && *free != nullptr;
}

} // namespace MCStreamDetail
