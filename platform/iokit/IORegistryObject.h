#pragma once

// The base of every object a registry handle can name: entries, iterators,
// notification registrations.
class IORegistryObject {
public:
    virtual ~IORegistryObject() = default;
};
