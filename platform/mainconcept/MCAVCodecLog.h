#pragma once

// Keeps libavcodec's informational lines off the standard error stream:
// only errors are printed.
void MCQuietAVCodecLog();
