#pragma once

// A way for a host to release a blocked transfer; nothing in the system
// implements or calls it.
class CUnblockingMechanism {
public:
    virtual ~CUnblockingMechanism() = default;
    virtual void Arm() {}
    virtual void Unblock() = 0;
    virtual void Disarm() {}
};
