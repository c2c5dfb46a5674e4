#pragma once

#include <memory>

class KTAVMediaBuffer;

// Media buffers travel between units by shared reference only.
using KTAVMediaBufferPtr = std::shared_ptr<KTAVMediaBuffer>;
