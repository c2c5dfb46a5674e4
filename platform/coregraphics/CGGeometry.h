/*
 * Plain value types for drawing coordinates, in double precision, with helpers to build and
 * compare them.
 */
#pragma once

// The geometry values of CoreGraphics: points, sizes and rectangles.

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
};

inline CGSize CGSizeMake(CGFloat width, CGFloat height)
{
    return CGSize{width, height};
}

inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height)
{
    return CGRect{CGPoint{x, y}, CGSize{width, height}};
}

inline bool CGSizeEqualToSize(CGSize a, CGSize b)
{
    // Exact comparison without tolerance: a width of 0.1 + 0.2 differs from 0.3, and a NaN equals
    // nothing.
    return a.width == b.width && a.height == b.height;
}
