/*
 * Gives the codec library its support functions by name and closes its decoder streams. The
 * callback from GetResourceCallback leads to GetResource, which answers with a function's address
 * or null; the message functions all end in Discard.
 */
#include "engine/codecs/KTAVMainConceptHelper.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Messages are cut to the buffer and go nowhere.
void Discard(const char* format, va_list arguments)
{
    // A message of 300 characters is cut to 255 and the terminator.
    char text[256];
    if (format != nullptr)
        std::vsnprintf(text, sizeof text, format, arguments);
}

void* ResourceCallback(const char* name)
{
    return KTAVMainConceptHelper::GetResource(name);
}

} // namespace

void KTAVMainConceptHelper::CloseStream(MCStream*& stream)
{
    if (stream == nullptr)
        return;
    // Finish has to come before release, which gives up the stream. Clearing the caller's pointer
    // makes a second close do nothing.
    stream->table->finish(stream, 1);
    stream->table->release(stream);
    stream = nullptr;
}

MCResourceCallback KTAVMainConceptHelper::GetResourceCallback()
{
    return &ResourceCallback;
}

void* KTAVMainConceptHelper::GetResource(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The address loses its type here, so the caller must know each signature; prg_printf takes an
    // extra int before the format.
    if (std::strcmp(name, "err_printf") == 0)
        return reinterpret_cast<void*>(&ErrPrintf);
    if (std::strcmp(name, "prg_printf") == 0)
        return reinterpret_cast<void*>(&PrgPrintf);
    if (std::strcmp(name, "wrn_printf") == 0)
        return reinterpret_cast<void*>(&WrnPrintf);
    if (std::strcmp(name, "inf_printf") == 0)
        return reinterpret_cast<void*>(&InfPrintf);
    // memAlloc and memFree must stay a matching pair, as memory from one is given back to the
    // other.
    if (std::strcmp(name, "memAlloc") == 0)
        return reinterpret_cast<void*>(&std::malloc);
    if (std::strcmp(name, "memFree") == 0)
        return reinterpret_cast<void*>(&std::free);
    return nullptr;
}

void KTAVMainConceptHelper::ErrPrintf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Discard(format, arguments);
    va_end(arguments);
}

void KTAVMainConceptHelper::PrgPrintf(int, const char* format, ...)
{
    // The leading int is ignored, so messages of all levels are treated alike.
    va_list arguments;
    va_start(arguments, format);
    Discard(format, arguments);
    va_end(arguments);
}

void KTAVMainConceptHelper::WrnPrintf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Discard(format, arguments);
    va_end(arguments);
}

void KTAVMainConceptHelper::InfPrintf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    Discard(format, arguments);
    va_end(arguments);
}
