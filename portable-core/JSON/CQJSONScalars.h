#pragma once

// The scalar kinds of the JSON value model.

#include "portable-core/JSON/CQJSON.h"

class CQJSONNull : public CQJSON {
public:
    CQJSONNull();
    bool IsValid() const override { return true; }
    bool IsNull() const override { return true; }
    void Write(int* indent, CQJSONParseBuffer& buffer) const override;
};

class CQJSONBool : public CQJSON {
public:
    explicit CQJSONBool(bool value);
    bool IsValid() const override { return true; }
    bool IsBool() const override { return true; }
    bool GetBool() const override { return mValue != 0; }
    int64_t GetInt() const override { return mValue != 0 ? 1 : 0; }
    double GetDouble() const override { return mValue != 0 ? 1.0 : 0.0; }
    void Write(int* indent, CQJSONParseBuffer& buffer) const override;

private:
    uint8_t mValue;
};

class CQJSONInt : public CQJSON {
public:
    explicit CQJSONInt(int64_t value);
    bool IsValid() const override { return true; }
    bool IsInt() const override { return true; }
    bool GetBool() const override { return mValue != 0; }
    int64_t GetInt() const override { return mValue; }
    double GetDouble() const override { return static_cast<double>(mValue); }
    void Write(int* indent, CQJSONParseBuffer& buffer) const override;

private:
    int64_t mValue;
};

class CQJSONDouble : public CQJSON {
public:
    explicit CQJSONDouble(double value);
    bool IsValid() const override { return true; }
    bool IsDouble() const override { return true; }
    bool GetBool() const override { return mValue != 0.0; }
    // Rounds by adding 0.5 and truncating toward zero (-2.5 gives -2);
    // NaN gives 0 and values beyond the 64-bit range saturate, where the
    // plain conversion is undefined.
    int64_t GetInt() const override;
    double GetDouble() const override { return mValue; }
    // Non-finite values write as null: "inf" or "nan" would stop the reader
    // there and lose every member after it.
    void Write(int* indent, CQJSONParseBuffer& buffer) const override;

private:
    double mValue;
};

class CQJSONString : public CQJSON {
public:
    explicit CQJSONString(const std::string& value);
    explicit CQJSONString(std::string&& value);
    bool IsValid() const override { return true; }
    bool IsString() const override { return true; }
    const std::string& GetString() const override { return mValue; }
    // The leading decimal number of the text, as the C library reads it.
    // GetBool tests the 64-bit value (atoi is undefined beyond int, and
    // "4294967296" would read as false).
    bool GetBool() const override;
    int64_t GetInt() const override;
    double GetDouble() const override;
    void Write(int* indent, CQJSONParseBuffer& buffer) const override;

private:
    std::string mValue;
};
