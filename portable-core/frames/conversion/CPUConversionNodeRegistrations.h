#pragma once

// True once the CPU backend's eighteen node factories and the mappable entry
// of CPU frames are registered.
bool AreCPUConversionNodesRegistered();

// Every file that uses the converter pulls the registrations into the
// program, so static linking cannot drop them.
[[maybe_unused]] static const bool kCPUConversionNodesLinked = AreCPUConversionNodesRegistered();
