#pragma once

// The handle through which the system reads and writes JSON: one counted
// reference on a CQJSON node, with typed access, text conversion and a dump.
// Copies share the node; only Clone copies deeply.

#include <cstdint>
#include <string>
#include <vector>

#include "portable-core/JSON/CQJSON.h"
#include "platform/posix/PosixReadRegularFile.h"
#include "portable-core/JSON/CQJSONParseBuffer.h"

class TJSON {
public:
    // A new empty object.
    TJSON();
    TJSON(const TJSON& other);
    // Wraps node, taking a reference of its own unless adopt is set.
    TJSON(CQJSON* node, bool adopt);
    // Reads text: an array when its first non-white-space byte is "[", an
    // object otherwise. A null text gives an empty object.
    explicit TJSON(const char* text);
    explicit TJSON(const std::string& text);
    virtual ~TJSON();

    TJSON& operator=(const TJSON& other);
    bool operator==(const TJSON& other) const;
    bool operator!=(const TJSON& other) const;

    // Reads text with the object reader whatever it starts with.
    static TJSON FromObjectText(const char* text);
    // Reads a counted text as the text constructor does; *wholeText tells
    // whether the text held one complete value and nothing else, *tooDeep
    // whether it was cut at a container nested deeper than kCQJSONMaxDepth.
    static TJSON Parse(const char* text, size_t length, bool* wholeText, bool* tooDeep = nullptr);

    static TJSON Undefined();
    static TJSON Null();
    static TJSON FromBool(bool value);
    static TJSON FromInt(int64_t value);
    static TJSON FromDouble(double value);
    static TJSON FromString(const std::string& value);
    static TJSON FromDate(int64_t time, int offset);
    static TJSON EmptyArray();
    static TJSON EmptyObject();

    // A deep copy through compact text (a scalar thus gives an empty object).
    // A tree nested deeper than the reader reads (kCQJSONMaxDepth) cannot be
    // copied whole: the answer is then undefined, and the assertion hook fires.
    virtual TJSON Clone() const;
    virtual bool IsValid() const;
    virtual bool IsString() const;
    virtual bool IsBool() const;
    virtual bool IsInt() const;
    virtual bool IsDouble() const;
    virtual bool IsObject() const;
    virtual bool IsArray() const;
    virtual bool IsNull() const;
    virtual int GetType() const;
    // Valid and not null.
    virtual bool HasValue() const;
    virtual const std::string& GetString() const;
    virtual const char* GetCString() const;
    virtual bool GetBool() const;
    virtual int64_t GetInt() const;
    virtual double GetDouble() const;
    virtual int64_t GetDate(int* offset) const;

    // Setters change nothing unless this holds an object.
    virtual void SetBool(const std::string& name, bool value);
    virtual void SetInt(const std::string& name, const int64_t& value);
    virtual void SetDouble(const std::string& name, double value);
    virtual void SetString(const std::string& name, const std::string& value);
    virtual void SetDate(const std::string& name, const int64_t& time, int offset);
    // Stores value's node itself, shared.
    virtual void SetMember(const std::string& name, const TJSON& value);
    // A wrapper on the member's node (shared); invalid when absent.
    virtual TJSON GetMember(const std::string& name) const;
    virtual void RemoveMember(const std::string& name);
    virtual bool HasMember(const std::string& name) const;
    virtual std::vector<std::string> GetMemberNames() const;

    // Appenders change nothing unless this holds an array.
    virtual void AppendBool(bool value);
    virtual void AppendInt(const int64_t& value);
    virtual void AppendDouble(double value);
    virtual void AppendString(const std::string& value);
    virtual void AppendValue(const TJSON& value);
    virtual TJSON GetElement(int index) const;
    virtual int GetCount() const;
    virtual void RemoveElement(int index);
    virtual bool ContainsElement(const TJSON& value) const;

    // JSON text; compact when indent is null, laid out from *indent otherwise.
    virtual std::string ToString(int* indent) const;
    virtual void Serialize(std::string& out, int* indent) const;
    virtual void SerializeToBuffer(const CQJSONParseBufferPtr& buffer, int* indent) const;
    virtual void SetKeyOrder(const std::vector<std::string>& names);
    // Prints the tree to standard output, one line per value.
    virtual void Dump(const std::string& name, int* depth) const;
    // The laid-out text; written with puts when toStdout is set.
    virtual std::string Print(bool toStdout) const;
    // The node, without a new reference.
    virtual CQJSON* GetNode() const { return mNode; }

    // Exercises the wrapper and prints what it finds; used by hand only.
    static void SelfCheck();

private:
    CQJSON* mNode;
};

// Writes the JSON file laid out from level 0.
bool TJSONWriteFile(const std::string& path, const TJSON& value);
// Writes the JSON text to a temporary file in the same folder, flushes it to
// disk and renames it over path, so a crash never leaves a truncated file.
// Temporaries of path that writers killed earlier left behind are removed
// first; a living writer's is left alone. Refuses a path that is not valid UTF-8.
bool TJSONWriteFileIndented(const std::string& path, const TJSON& value, int* indent);
// Reads a whole JSON file into out (unchanged on failure). The lenient reader
// may return part of a damaged file; *wholeText, when given, is set true only
// when the file held one complete JSON value and nothing else, and *tooDeep
// when the text was cut at a container nested deeper than the reader reads.
// Only a regular file of at most kPosixOwnFileMaxBytes is read, and the open
// never waits. *readError, when given, is 0 when the file was read to its end
// (false then means it was empty), else why it could not be: an errno value
// (ENOENT, EACCES, EMFILE, EIO, EISDIR, EINVAL for a path that is not valid
// UTF-8...), kPosixNotRegularFile or kPosixFileTooLarge; see
// PosixReadFileErrorText.
bool TJSONReadFile(const std::string& path, TJSON& out, bool* wholeText = nullptr, int* readError = nullptr,
                   bool* tooDeep = nullptr);
