#pragma once

// Work the interop statics hand to the rest of the system when they are
// built: the registration of the CUDA conversion nodes (called when the CUDA
// library loaded) and of the engine's CoreVideo conversion-span modifiers.
// Each hook is a plain function, installed by the code that owns the work;
// without one nothing is done. Each hook makes its registration once per
// process however often it is called.
using InteropStaticsHook = void (*)();

void SetCudaNodeRegistrationHook(InteropStaticsHook hook);
void SetCoreVideoSpanModifierHook(InteropStaticsHook hook);

void RunCudaNodeRegistrationHook();
void RunCoreVideoSpanModifierHook();
