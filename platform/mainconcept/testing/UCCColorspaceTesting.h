#pragma once

// Test controls of the colour-space transform stand-in.

// While set, UCC_Create answers null.
void UCCTesting_SetCreateFails(bool fails);
// While set to a value other than -1, UCC_Transform answers it without
// touching the pictures; -1 (the default) transforms.
void UCCTesting_SetTransformResult(int result);
// Transforms run since the start of the program (forced results included).
int UCCTesting_GetTransformCount();
// The 32-bit fields at offsets 8 (interlaced) and 20 (filter) of the last
// parameters UCC_Transform was given.
int UCCTesting_GetLastInterlacedParameter();
int UCCTesting_GetLastFilterParameter();
