#pragma once

#include <cstdint>
#include <string>

// The display name of a video scaler algorithm ("MainConcept UCC" for 0);
// "(Unknown)" for any number outside 0 to 3.
std::string GetVideoScalerAlgorithmName(int32_t algorithm);
