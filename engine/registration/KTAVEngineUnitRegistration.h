#pragma once

// The engine's default registration: enters every engine unit class under
// its type code in the unit type registry, so the engine manager's factories
// can make them. The application (and a test that runs the whole engine)
// calls it once, before the engine manager's initialisation; calling it
// again changes nothing.
void KTAVRegisterEngineUnits();
