#pragma once

#include "engine/usb/chip/KX200_LEDFrame.h"

#include <cstdint>
#include <string>
#include <vector>

// The parsed content of one animation file ("%02d.ani").
struct KX200_LEDAnimationFile {
    int32_t animationNumber = 0;
    int32_t secondValue = 0;
    int16_t thirdValue = 0;
    std::vector<KX200_LEDFrame> frames;
};

// The path of animation file number (1-26) in the animations folder last
// read; empty above 26.
std::string KX200_LEDAnimationFileName(unsigned number);
// Parses one file. Files that end early, announce a negative count or more
// than 500 frames, number themselves outside 1-26, or hold a frame line
// shorter than 43 characters are refused.
bool KX200_ReadAnimationFile(const std::string& path, KX200_LEDAnimationFile* record);
bool KX200_ReadAnimation(int number, KX200_LEDAnimationFile* record);
// Remembers folder as the animations folder and parses files 1 to 26 in
// order, keeping those that parse.
std::vector<KX200_LEDAnimationFile> KX200_ReadAllAnimations(const std::string& folder);
// Sets the process-wide animations folder text.
void KX200_SetAnimationsFolderText(const std::string& folder);
