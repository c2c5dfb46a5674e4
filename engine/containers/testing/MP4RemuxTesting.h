#pragma once

// Tests only: the file work of the recording helper goes on although the
// engine manager was not initialised (false restores the check).
void MP4RemuxIgnoreEngineStateForTesting(bool ignore);
