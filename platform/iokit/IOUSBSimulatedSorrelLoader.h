#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

// The update loader of a simulated Sorrel board's system controller, at
// 8-bit bus address 0x6C (7-bit 0x36). It holds the controller's image, its
// configuration block and the version the running controller reports. While
// the controller runs, the loader does not answer; after the loader request
// (or a power loss) the controller is silent and the loader answers. Leaving
// update mode with a signed image starts the controller again on it.
//
// The loader outlives the fabric it is installed on, so a device that left
// the bus can come back with the same controller state.
class IOUSBSimulatedSorrelLoader {
public:
    enum class Mode {
        Accept,
        // Start of programming answered with the refused reply.
        RefuseProgramming,
        // The commit of page faultPage answered with the first rejected reply.
        RejectPage,
        // The chunks of page faultPage are not acknowledged.
        NoChunkAck,
        // After programming the block reports a checksum, a length or both
        // one off.
        BadChecksum,
        BadLength,
        BadChecksumAndLength,
        // Power is lost at the first chunk of page faultPage, or at the
        // configuration restore when faultPage is kAtConfigRestore: the
        // device leaves the bus until PowerOn.
        PowerLoss,
        // Never answers.
        Absent,
    };
    static constexpr int kAtConfigRestore = -1;

    struct Page {
        uint8_t number = 0;
        std::vector<uint8_t> chunkLengths;
        uint8_t commitLength = 0;
        std::vector<uint8_t> bytes;
    };

    void SetMode(Mode mode, int faultPage = 0);
    // The controller already handed over to its loader (as after a cut
    // update).
    void SetInLoader(bool inLoader);
    bool IsInLoader() const;
    bool IsPowered() const;
    void PowerOn();
    void SetVersion(uint8_t major, uint8_t minor, uint8_t patch);
    std::array<uint8_t, 3> GetVersion() const;
    void SetImage(std::vector<uint8_t> image);
    std::vector<uint8_t> GetImage() const;
    // Configuration words 1 and 2 as the loader holds them (little-endian).
    std::array<uint8_t, 8> GetConfigurationWords() const;
    // Pages committed since the last erase (also rejected ones), in order.
    std::vector<Page> GetPages() const;
    // Commands that reached the loader while it answered, by first byte (0
    // for polls).
    size_t GetTransferCount() const;

    // The bus side, called by the fabric.
    void Write(const uint8_t* data, uint32_t length);
    std::vector<uint8_t> Read(uint32_t length);
    // The controller got the loader request: it hands over.
    void EnterLoader();

private:
    bool Answers() const { return mPowered && mInLoader && mMode != Mode::Absent; }
    void Command(const uint8_t* data, uint32_t length);
    void LosePower();
    std::array<uint8_t, 20> ConfigurationBlock() const;

    mutable std::mutex mMutex;
    Mode mMode = Mode::Accept;
    int mFaultPage = 0;
    bool mPowered = true;
    bool mInLoader = false;
    bool mUpdateMode = false;
    bool mProgrammed = false;
    bool mLeaving = false;
    std::array<uint8_t, 3> mVersion{1, 2, 3};
    std::vector<uint8_t> mImage;
    std::array<uint8_t, 8> mWords{};
    std::vector<uint8_t> mPending;
    std::vector<Page> mPages;
    Page mPage;
    size_t mTransfers = 0;
};
