#pragma once

#include <memory>
#include <string>

class KTAVSource;

// The HDR detection of a source, made with the source's first video buffer
// converter when the source takes HDR input. In mode 2 it switches the
// converter's "HDR to SDR (Enable)" with the HDR state it detects. It keeps
// the source weakly and lives until the source's Deinit.
class HDRHandler {
public:
    HDRHandler(int mode, const std::shared_ptr<KTAVSource>& source);
    ~HDRHandler();
    HDRHandler(const HDRHandler&) = delete;
    HDRHandler& operator=(const HDRHandler&) = delete;

    int GetMode() const { return mMode; }
    const std::string& GetSourceName() const { return mSourceName; }
    // "HDRHandler Detection Thread <" + source name + ">".
    std::string GetThreadName() const;
    std::shared_ptr<KTAVSource> GetSource() const { return mSource.lock(); }

private:
    const int mMode;
    const std::weak_ptr<KTAVSource> mSource;
    const std::string mSourceName;
};
