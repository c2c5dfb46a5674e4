#pragma once

// Keeps libavcodec's and its encoders' informational lines off the
// standard error stream: only errors are printed.
void VTQuietAVCodecLog();
