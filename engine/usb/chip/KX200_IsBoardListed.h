#pragma once

#include "engine/usb/chip/KX200_BoardIdentity.h"

// The vendor id the board gives to its remapped devices, with product 62773.
inline constexpr uint16_t kKX200RemappedVendorID = 4452;
inline constexpr uint16_t kKX200RemappedProductID = 62773;

// True for the boards that carry the audio codec and the clock generator:
// the maker's products 79, 94, 116 and 118, and the remapped identity (any
// product whose low 12 bits equal those of 62773).
bool KX200_IsBoardListed(const KX200_BoardIdentity& identity);
