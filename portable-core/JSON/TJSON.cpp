/*
 * Each handle owns one counted reference on a JSON node and passes reads and changes straight to
 * that node, so a change made through one handle shows in the others that share it. Parse and the
 * text constructors come in through ReadText, which picks the array or object reader; text goes
 * out through the free Serialize functions. Clone joins the two ways by writing compact text and
 * parsing it again. Nodes created here are handed on with a true flag, since no handle holds their
 * reference; a node that a handle keeps is passed with false.
 */
#include "portable-core/JSON/TJSON.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "portable-core/JSON/CQJSONReader.h"
#include "portable-core/JSON/CQJSONWriter.h"
#include "portable-core/base/KTAVAssertionFailed.h"

namespace {

// These four bytes are the white space that JSON itself allows. Unlike isspace, the test does not
// depend on the locale and leaves out vertical tab and form feed.
bool IsWhiteSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

CQJSON* ReadText(const char* text, size_t length, bool* wholeText, bool* tooDeep = nullptr)
{
    // No reader runs for a null text, so both flags have to be set here; otherwise a caller would
    // read back whatever they held before.
    if (text == nullptr) {
        if (wholeText != nullptr)
            *wholeText = false;
        if (tooDeep != nullptr)
            *tooDeep = false;
        return CQJSONCreateObject();
    }
    // The skip only looks ahead to choose a reader: " [1]" goes to the array reader and "{}" to
    // the object reader, each with the text from its first byte. Empty or all-blank text ends the
    // loop with i == length and goes to the object reader.
    size_t i = 0;
    while (i < length && IsWhiteSpace(text[i]))
        ++i;
    if (i < length && text[i] == '[')
        return ParseArrayText(text, length, wholeText, tooDeep);
    return ParseObjectText(text, length, wholeText, tooDeep);
}

} // namespace

TJSON::TJSON() : mNode(CQJSONCreateObject()) {}

TJSON::TJSON(const TJSON& other) : mNode(other.mNode)
{
    mNode->AddRef();
}

TJSON::TJSON(CQJSON* node, bool adopt) : mNode(node)
{
    // A null node is replaced by an undefined one, so the methods can use mNode without testing
    // it. The replacement is new and already owned, which is why it gets no AddRef even when adopt
    // is false.
    if (mNode == nullptr)
        mNode = CQJSONCreateUndefined();
    else if (!adopt)
        mNode->AddRef();
}

TJSON::TJSON(const char* text)
    : mNode(ReadText(text, text != nullptr ? strlen(text) : 0, nullptr))
{
}

// The text passes as a C string, so reading stops at the first zero byte; Parse with a length
// takes the count as given.
TJSON::TJSON(const std::string& text) : TJSON(text.c_str()) {}

TJSON::~TJSON()
{
    mNode->Release();
}

TJSON& TJSON::operator=(const TJSON& other)
{
    // Handles on the same node, self-assignment included, leave the count alone. Otherwise the new
    // reference is taken before the old one is released.
    if (other.mNode != mNode) {
        other.mNode->AddRef();
        mNode->Release();
        mNode = other.mNode;
    }
    return *this;
}

bool TJSON::operator==(const TJSON& other) const
{
    return mNode->Equals(other.mNode);
}

bool TJSON::operator!=(const TJSON& other) const
{
    return !(*this == other);
}

TJSON TJSON::FromObjectText(const char* text)
{
    return TJSON(ParseObjectText(text), true);
}

TJSON TJSON::Parse(const char* text, size_t length, bool* wholeText, bool* tooDeep)
{
    return TJSON(ReadText(text, length, wholeText, tooDeep), true);
}

TJSON TJSON::Undefined() { return TJSON(CQJSONCreateUndefined(), true); }
TJSON TJSON::Null() { return TJSON(CQJSONCreateNull(), true); }
TJSON TJSON::FromBool(bool value) { return TJSON(CQJSONCreateBool(value), true); }
TJSON TJSON::FromInt(int64_t value) { return TJSON(CQJSONCreateInt(value), true); }
TJSON TJSON::FromDouble(double value) { return TJSON(CQJSONCreateDouble(value), true); }
TJSON TJSON::FromString(const std::string& value) { return TJSON(CQJSONCreateString(value), true); }
TJSON TJSON::FromDate(int64_t time, int offset) { return TJSON(CQJSONCreateDate(time, offset), true); }
TJSON TJSON::EmptyArray() { return TJSON(CQJSONCreateArray(), true); }
TJSON TJSON::EmptyObject() { return TJSON(CQJSONCreateObject(), true); }

TJSON TJSON::Clone() const
{
    const std::string text = ToString(nullptr);
    bool whole = false;
    TJSON copy = Parse(text.c_str(), text.size(), &whole);
    // The text of a scalar is not one complete object or array, so whole says nothing useful for
    // it; only containers are tested. For them, a false value means that the reader stopped before
    // the end of text that the writer had just made.
    if (!whole && (IsObject() || IsArray())) {
        // Nested deeper than the reader goes: the copy would be cut short.
        KTAVAssertionFailed();
        return Undefined();
    }
    return copy;
}

bool TJSON::IsValid() const { return mNode->IsValid(); }
bool TJSON::IsString() const { return mNode->IsString(); }
bool TJSON::IsBool() const { return mNode->IsBool(); }
bool TJSON::IsInt() const { return mNode->IsInt(); }
bool TJSON::IsDouble() const { return mNode->IsDouble(); }
bool TJSON::IsObject() const { return mNode->IsObject(); }
bool TJSON::IsArray() const { return mNode->IsArray(); }
bool TJSON::IsNull() const { return mNode->IsNull(); }
int TJSON::GetType() const { return mNode->GetType(); }
bool TJSON::HasValue() const { return mNode->IsValid() && !mNode->IsNull(); }
const std::string& TJSON::GetString() const { return mNode->GetString(); }
// The pointer leads into the string that GetString refers to, so it must not be used after that
// string changes or goes away.
const char* TJSON::GetCString() const { return mNode->GetString().c_str(); }
bool TJSON::GetBool() const { return mNode->GetBool(); }
int64_t TJSON::GetInt() const { return mNode->GetInt(); }
double TJSON::GetDouble() const { return mNode->GetDouble(); }
int64_t TJSON::GetDate(int* offset) const { return mNode->GetDate(offset); }

void TJSON::SetBool(const std::string& name, bool value)
{
    mNode->SetMember(name, CQJSONCreateBool(value), true);
}

void TJSON::SetInt(const std::string& name, const int64_t& value)
{
    mNode->SetMember(name, CQJSONCreateInt(value), true);
}

void TJSON::SetDouble(const std::string& name, double value)
{
    mNode->SetMember(name, CQJSONCreateDouble(value), true);
}

void TJSON::SetString(const std::string& name, const std::string& value)
{
    mNode->SetMember(name, CQJSONCreateString(value), true);
}

void TJSON::SetDate(const std::string& name, const int64_t& time, int offset)
{
    mNode->SetMember(name, CQJSONCreateDate(time, offset), true);
}

void TJSON::SetMember(const std::string& name, const TJSON& value)
{
    // With false, value keeps its own reference and the tree shares the node: a later change
    // through value also changes this member.
    mNode->SetMember(name, value.mNode, false);
}

TJSON TJSON::GetMember(const std::string& name) const
{
    // The handle adopts the node returned here and releases it in its destructor; a null result
    // would become an undefined value.
    return TJSON(mNode->GetMember(name), true);
}

void TJSON::RemoveMember(const std::string& name) { mNode->RemoveMember(name); }
bool TJSON::HasMember(const std::string& name) const { return mNode->HasMember(name); }
std::vector<std::string> TJSON::GetMemberNames() const { return mNode->GetMemberNames(); }

void TJSON::AppendBool(bool value) { mNode->Append(CQJSONCreateBool(value), true); }
void TJSON::AppendInt(const int64_t& value) { mNode->Append(CQJSONCreateInt(value), true); }
void TJSON::AppendDouble(double value) { mNode->Append(CQJSONCreateDouble(value), true); }
void TJSON::AppendString(const std::string& value) { mNode->Append(CQJSONCreateString(value), true); }
void TJSON::AppendValue(const TJSON& value) { mNode->Append(value.mNode, false); }

TJSON TJSON::GetElement(int index) const
{
    return TJSON(mNode->GetElement(index), true);
}

int TJSON::GetCount() const { return mNode->GetCount(); }
void TJSON::RemoveElement(int index) { mNode->RemoveElement(index); }
bool TJSON::ContainsElement(const TJSON& value) const { return mNode->ContainsElement(value.mNode); }

std::string TJSON::ToString(int* indent) const
{
    // The leading :: is needed because the member Serialize would otherwise hide the free
    // function.
    std::string text;
    ::Serialize(mNode, text, indent);
    return text;
}

void TJSON::Serialize(std::string& out, int* indent) const
{
    ::Serialize(mNode, out, indent);
}

void TJSON::SerializeToBuffer(const CQJSONParseBufferPtr& buffer, int* indent) const
{
    ::SerializeToBuffer(mNode, buffer, indent);
}

void TJSON::SetKeyOrder(const std::vector<std::string>& names)
{
    mNode->SetKeyOrder(names);
}

void TJSON::Dump(const std::string& name, int* depth) const
{
    int local = 0;
    // The whole recursion shares one counter through this pointer. Each container raises it before
    // its children and lowers it after, so a caller's *depth is back at its old value on return.
    int* level = depth != nullptr ? depth : &local;
    for (int i = 0; i < *level; ++i)
        fputc('\t', stdout);
    if (!name.empty())
        printf("'%s': ", name.c_str());
    if (!IsValid()) {
        printf("<invalid>\n");
        return;
    }
    if (IsString())
        printf("String='%s' ", GetCString());
    if (IsBool())
        printf("Bool=%d ", GetBool() ? 1 : 0);
    if (IsInt())
        printf("Int=%lld ", static_cast<long long>(GetInt()));
    if (IsDouble())
        printf("Double=%f ", GetDouble());
    if (IsObject())
        printf("Object=%d ", GetCount());
    if (IsArray())
        printf("Array=%d ", GetCount());
    printf("\n");
    if (IsObject()) {
        ++*level;
        for (const std::string& member : GetMemberNames())
            GetMember(member).Dump(member, level);
        --*level;
    } else if (IsArray()) {
        ++*level;
        const int count = GetCount();
        for (int i = 0; i < count; ++i) {
            // Sixteen bytes hold the longest label: "#", ten digits for 2147483647 and the closing
            // zero take twelve.
            char label[16];
            snprintf(label, sizeof(label), "#%d", i);
            // Elements have no names, so their index stands in: the array ["x"] prints "Array=1",
            // then a tab and "'#0': String='x'".
            GetElement(i).Dump(label, level);
        }
        --*level;
    }
}

std::string TJSON::Print(bool toStdout) const
{
    int level = 0;
    const std::string text = ToString(&level);
    if (toStdout)
        puts(text.c_str());
    return text;
}

void TJSON::SelfCheck()
{
    TJSON root;
    TJSON array = EmptyArray();
    for (int i = 0; i < 10; ++i)
        array.AppendInt(-i);
    // The array goes in by shared node. With the eight words added below, root should report nine
    // elements.
    root.SetMember("Array", array);
    printf("# of elements in array: %d\n", array.GetCount());
    static const char* const kWords[] = {"Red",   "Green",  "Blue", "White",
                                         "Black", "Yellow", "Cyan", "Magenta"};
    for (const char* word : kWords)
        root.SetString(word, word);
    printf("# of elements in root: %d\n", root.GetCount());
    for (int i = 0; i < 100; ++i) {
        // The remainder cycles through the eight words, so 100 rounds look up each one at least
        // twelve times.
        const char* word = kWords[i % 8];
        if (root.GetMember(word).GetString() != word)
            printf("MISMATCH!!!");
    }
    printf("JSON: %s\n", root.ToString(nullptr).c_str());
}
