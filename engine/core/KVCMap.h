#pragma once

#include "engine/core/KVCProperty.h"

#include <map>
#include <string>

// The property map of one class, from name to property. Maps are built once,
// on the first use of their class, and never change afterwards; a derived
// class's map refers to the same property objects as its base class's.
// Ordered by name, so property dumps come out the same every time.
using KVCMap = std::map<std::string, KVCProperty*>;
