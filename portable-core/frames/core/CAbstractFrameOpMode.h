#pragma once

#include <cstdint>

// Whether a conversion request may assign a destination frame from a store,
// construct one, or either.
enum CAbstractFrameOpMode : int32_t {
    kFrameOpModeNone = 0,
    kFrameOpModeAssign = 1,
    kFrameOpModeConstruct = 2,
    kFrameOpModeAssignOrConstruct = 3,
};

// "<NoOp>", "Assign", "Construct", "AssignOrConstruct"; "<Unknown>" otherwise.
const char* GetFrameOpModeName(const CAbstractFrameOpMode& mode);
