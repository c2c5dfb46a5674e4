#pragma once

// Options of a key-value observation and the keys of its change dictionary.

#include <string>

using NSKeyValueObservingOptions = unsigned;

inline constexpr NSKeyValueObservingOptions NSKeyValueObservingOptionNew = 0x01;
inline constexpr NSKeyValueObservingOptions NSKeyValueObservingOptionOld = 0x02;

// The kind of every change this runtime reports: a value was set.
inline constexpr int NSKeyValueChangeSetting = 1;

inline const std::string NSKeyValueChangeKindKey = "kind";
inline const std::string NSKeyValueChangeNewKey = "new";
inline const std::string NSKeyValueChangeOldKey = "old";
