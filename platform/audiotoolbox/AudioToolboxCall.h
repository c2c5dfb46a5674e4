#pragma once

// The calls of the AudioToolbox stand-in that a test can make fail.
enum class AudioToolboxCall {
  ComponentFindNext,
  ComponentInstanceNew,
  UnitInitialize,
  UnitReset,
  UnitSetProperty,
  UnitGetProperty,
  UnitSetParameter,
  OutputUnitStart,
  OutputUnitStop,
};
