#pragma once

#include <string>

// The user's home folder: $HOME when set and non-empty, else the home entry of
// the password database for the real user id; empty when neither gives one.
std::string PosixHomeDirectory();
