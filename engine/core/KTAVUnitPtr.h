#pragma once

#include <memory>

class KTAVUnit;

// Units are owned and handed out by shared reference.
using KTAVUnitPtr = std::shared_ptr<KTAVUnit>;
