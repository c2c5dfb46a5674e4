#pragma once

#include <string>

// The application's window nibs, as builder functions registered by name:
// each makes the English window with its controls, bindings and
// connections to its owner, the window controller.
class DXUApplicationNibs {
public:
    static const std::string kWindowNibName;
    static const std::string kAccessWindowNibName;
    static const std::string kPreferencesViewNibName;

    // Registers every nib once; later calls do nothing.
    static void Register();
};
