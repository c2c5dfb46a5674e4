#pragma once

#include <memory>

// The root of the platform's object classes. Objects are shared by
// std::shared_ptr; a weak reference tells whether one is still alive.
class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;
    virtual ~NSObject() = default;
};

using NSObjectPtr = std::shared_ptr<NSObject>;
