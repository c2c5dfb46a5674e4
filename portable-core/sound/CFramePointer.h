#pragma once

#include "portable-core/sockets/CDataTraits.h"

// A run of frames at an address, with their traits.
struct CFramePointer : CDataTraits {
  void* mData = nullptr;
};
