#pragma once

#include <cstdint>

// Receives the data of a multireader's completed reads as contiguous spans.
class CReadDataClient {
public:
    explicit CReadDataClient(void* context) : mContext(context) {}
    virtual ~CReadDataClient();

    virtual int32_t GetReadSize() = 0;
    // 0 to go on; any other value stops the reader with that value as its
    // error. carryOver receives the trailing bytes not consumed (bulk path).
    virtual int32_t AddReadData(uint8_t* data, int32_t length, int32_t* carryOver) = 0;

    void* GetContext() const { return mContext; }

private:
    void* const mContext;
};
