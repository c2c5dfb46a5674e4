#pragma once

// The calls of the AudioToolbox stand-in that a test can make fail.
enum class AudioToolboxCall {
  ComponentFindNext,
  ComponentInstanceNew,
  UnitInitialize,
  UnitSetProperty,
  UnitGetProperty,
  UnitSetParameter,
  OutputUnitStart,
  OutputUnitStop,
};
