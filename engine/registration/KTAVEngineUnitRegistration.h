#pragma once

// The engine's default registration: enters every engine unit class under
// its type code in the unit type registry, so the engine manager's factories
// can make them, and installs the device and recording layers that the
// manager's start-up, source list and device change handler reach. The application (and a test that runs the whole engine)
// calls it once, before the engine manager's initialisation; calling it
// again changes nothing.
void KTAVRegisterEngineUnits();
