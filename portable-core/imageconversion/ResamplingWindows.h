#pragma once

#include <cstdint>

// The window functions of the polyphase windowed-sinc filters that image and
// sound resampling share, with the small helpers their filter tables use.

using WindowFunction = double (*)(double x);

// sin x / x, exactly 1 at 0.
double Sinc(double x);
// Euclid's algorithm on the signed remainder; (a, 0) gives a, (0, b) gives b.
int GreatestCommonDivisor(int a, int b);

// Each window is 0 outside [-pi, pi], except the rectangular one.
double HannWindow(double x);
double HammingWindow(double x);
double BlackmanWindow(double x);
double RectangularWindow(double x);
double SincWindow(double x);

// 1 to 5 for the five windows above. Any other function gets an id folded
// from its address whose low four bits are 0110, so it never equals a
// built-in id; it serves only for hashing.
uint32_t GetWindowFunctionID(WindowFunction window);
