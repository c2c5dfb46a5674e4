#pragma once

// What a method takes: the number of its arguments after the receiver and
// the selector.
struct NSMethodSignature {
    int numberOfArguments = 0;
};
