#pragma once

#include <cstdint>

// The test a scanner applies at one start position, on the window of the
// three bytes there as a 24-bit big-endian value (four bytes, 32-bit, for the
// four-byte pattern). Shared by the scalar form and the SSSE3 form's scan of
// blocks with more than one match.
enum class SyncSearchKind { StartCode, StartCodeOrEscape, Escapable, Pattern3, Pattern4 };

template <SyncSearchKind Kind>
constexpr int kSyncSearchWindowBytes = Kind == SyncSearchKind::Pattern4 ? 4 : 3;

template <SyncSearchKind Kind>
inline uint32_t SyncSearchWindowAt(const uint8_t* p)
{
    uint32_t window = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    if constexpr (Kind == SyncSearchKind::Pattern4)
        window = (window << 8) | p[3];
    return window;
}

template <SyncSearchKind Kind>
inline uint32_t SyncSearchNextWindow(uint32_t window, uint8_t next)
{
    if constexpr (Kind == SyncSearchKind::Pattern4)
        return (window << 8) | next;
    else
        return ((window << 8) | next) & 0xFFFFFFu;
}

template <SyncSearchKind Kind>
inline bool SyncSearchWindowMatches(uint32_t window, uint32_t pattern)
{
    if constexpr (Kind == SyncSearchKind::StartCode)
        return window == 0x000001u;
    else if constexpr (Kind == SyncSearchKind::StartCodeOrEscape)
        return (window & 0xFFFFFDu) == 0x000001u;
    else if constexpr (Kind == SyncSearchKind::Escapable)
        return (window & 0xFFFFFCu) == 0;
    else
        return window == pattern;
}
