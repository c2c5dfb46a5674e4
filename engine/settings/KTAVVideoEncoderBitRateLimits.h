#pragma once

#include "engine/buffers/KTAVVideoFormat.h"
#include "engine/core/KTAVJSONSerializationInterface.h"

#include <map>
#include <string>

// The bit-rate model's defaults, factors and maxima, in Mbit/s unless a factor.
class KTAVVideoEncoderBitRateLimits : public KTAVJSONSerializationInterface {
public:
    std::string ToJSON() const override;
    // Absent members keep their values. Always 1.
    KTAVResult FromJSON(const std::string& text) override;

    // Takes the eight maxima from a table keyed "1080p30" ... "720p60"; -8 for
    // an empty table or at the first missing key (earlier maxima stay set).
    virtual KTAVResult SetMaxBitRates(const std::map<std::string, double>& maxima);

    // The two defaults, the two stored factors and the maxima (compared in
    // thousandths); the device-encoder factor takes no part.
    bool IsEqual(const KTAVVideoEncoderBitRateLimits& other) const;

    struct BitRate {
        double mbps;
        double minimumMbps;
    };
    // The target for a compressed-video format (H.264 or HEVC), an encoder
    // type and a quality 0..1: minimum + (maximum - minimum) x quality.
    BitRate GetBitRateMbps(const KTAVVideoFormat& format, int encoderType, double quality) const;
    // The scaled default times the minimum factor.
    double GetMinBitRateMbps(const KTAVVideoFormat& format, int encoderType) const;
    // The maximum of the format's row of lines and frame rate; below 720
    // lines the 2160p60 maximum.
    double GetMaxBitRateMbps(const KTAVVideoFormat& format, int encoderType) const;
    // The 2160p60 default scaled by the format's pixel rate.
    double GetScaledDefaultBitRateMbps(const KTAVVideoFormat& format, int encoderType) const;
    // The quality at which GetBitRateMbps gives mbps.
    double GetQualityForBitRate(const KTAVVideoFormat& format, int encoderType, double mbps) const;
    // The quality that gives the default bit rate for H.264 at 3840x2160, 60 fps.
    double GetDefaultQuality(int encoderType) const;
    // The device-encoder factor for type 5, else 1.
    double GetEncoderTypeFactor(int encoderType) const;

    double mDefaultOspreySPlusBitRateMbps = 140;
    double mDefaultH264BitRateMbpsAt2160p60 = 70;
    double mFactorForHEVC10Bit = 0.75;
    double mFactorForMinimum = 0.5;
    // Not stored in JSON.
    double mFactorForDeviceEncoder = 1.4;
    double mMaxBitRateMbpsAt2160p60 = 140;
    double mMaxBitRateMbpsAt2160p30 = 70;
    double mMaxBitRateMbpsAt1440p60 = 100;
    double mMaxBitRateMbpsAt1440p30 = 50;
    double mMaxBitRateMbpsAt1080p60 = 60;
    double mMaxBitRateMbpsAt1080p30 = 30;
    double mMaxBitRateMbpsAt720p60 = 30;
    double mMaxBitRateMbpsAt720p30 = 15;
};
