#pragma once

// Supplies the factor by which a source plane's matrix entries are scaled for
// one output plane of a shader conversion; the base gives 1 everywhere.
class CImageConversionSampleFactors {
public:
    virtual ~CImageConversionSampleFactors();
    virtual double GetFactor(int sourcePlane, int outputPlane) const;
};
