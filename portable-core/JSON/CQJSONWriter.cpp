#include "portable-core/JSON/CQJSONWriter.h"

#include "portable-core/JSON/CQJSONScan.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "portable-core/JSON/CQJSONArray.h"
#include "portable-core/JSON/CQJSONObject.h"

void Serialize(const CQJSON* node, std::string& out, int* indent)
{
    CQJSONParseBuffer buffer;
    if (node != nullptr)
        node->Write(indent, buffer);
    out.assign(buffer.GetText(), static_cast<size_t>(buffer.GetLength()));
}

void SerializeToBuffer(const CQJSON* node, const CQJSONParseBufferPtr& buffer, int* indent)
{
    if (node != nullptr && buffer)
        node->Write(indent, *buffer);
}

void CQJSONWriteLayout(int* indent, int change, CQJSONParseBuffer& buffer)
{
    if (indent == nullptr)
        return;
    *indent += change;
    // The tabs go out in one Write, a slice of one constant text for every
    // level but the very deep. The line break is a Write of its own, the
    // "\n" by which a line-wise buffer knows a line has ended. A length of
    // 0 reads as the C-string length, so the empty layout, which still
    // marks the buffer, is written as "".
    size_t tabs = 0;
    if (buffer.LastWriteWasLayout()) {
        // Layout follows layout: only a deeper level adds tabs.
        if (change <= 0)
            return;
        tabs = static_cast<size_t>(change);
    } else {
        const bool lineBreak = buffer.GetLength() > buffer.GetStart();
        tabs = *indent > 0 ? static_cast<size_t>(*indent) : 0;
        if (lineBreak)
            buffer.Write("\n", 1);
        else if (tabs == 0)
            buffer.Write("", 0);
    }
    if (tabs == 0)
        return;
    static constexpr std::array<char, 128> kTabs = [] {
        std::array<char, 128> text{};
        for (char& c : text)
            c = '\t';
        return text;
    }();
    if (tabs <= kTabs.size()) {
        buffer.Write(kTabs.data(), static_cast<int64_t>(tabs));
        return;
    }
    const std::string deep(tabs, '\t');
    buffer.Write(deep.c_str(), static_cast<int64_t>(tabs));
}

namespace {

// One open container of CQJSONWriteTree: its children still to write. An
// object without a key order is walked in its own member order; one with a
// key order through the list GetMembersInWritingOrder makes.
struct OpenContainer {
    const CQJSONArray* array = nullptr; // null for an object
    CQJSONObject::MemberMap::const_iterator member;
    CQJSONObject::MemberMap::const_iterator end;
    std::vector<std::pair<const std::string*, const CQJSON*>> ordered;
    bool usesOrdered = false;
    size_t next = 0;
    bool first = true;
};

// Writes a scalar, or the opening of a container and puts it on the list.
void OpenValue(const CQJSON* node, int* indent, CQJSONParseBuffer& buffer, std::vector<OpenContainer>& open)
{
    const int kind = node->GetType();
    if (kind != kCQJSONArray && kind != kCQJSONObject) {
        node->Write(indent, buffer);
        return;
    }
    open.emplace_back();
    OpenContainer& container = open.back();
    if (kind == kCQJSONArray) {
        container.array = static_cast<const CQJSONArray*>(node);
    } else {
        const auto* object = static_cast<const CQJSONObject*>(node);
        if (object->HasKeyOrder()) {
            container.ordered = object->GetMembersInWritingOrder();
            container.usesOrdered = true;
        } else {
            container.member = object->GetMembers().begin();
            container.end = object->GetMembers().end();
        }
    }
    CQJSONWriteLayout(indent, 0, buffer);
    buffer.Append(kind == kCQJSONArray ? "[" : "{", 1);
    CQJSONWriteLayout(indent, +1, buffer);
}

// The next child of a container to write, or false when none is left.
bool NextChild(OpenContainer& container, const std::string** name, const CQJSON** child)
{
    if (container.array != nullptr) {
        // An undefined element has no text; leaving it out keeps the array
        // readable (a bare separator would end it on the next read).
        const int count = container.array->GetCount();
        while (container.next < static_cast<size_t>(count)) {
            const CQJSON* element = container.array->PeekElement(static_cast<int>(container.next++));
            if (element->IsValid()) {
                *child = element;
                return true;
            }
        }
        return false;
    }
    if (container.usesOrdered) {
        if (container.next >= container.ordered.size())
            return false;
        *name = container.ordered[container.next].first;
        *child = container.ordered[container.next].second;
        ++container.next;
        return true;
    }
    // Members whose value is undefined are left out with their separator.
    for (; container.member != container.end; ++container.member) {
        if (container.member->second->IsValid()) {
            *name = &container.member->first;
            *child = container.member->second;
            ++container.member;
            return true;
        }
    }
    return false;
}

} // namespace

void CQJSONWriteTree(const CQJSON* root, int* indent, CQJSONParseBuffer& buffer)
{
    std::vector<OpenContainer> open;
    open.reserve(16);
    OpenValue(root, indent, buffer, open);
    while (!open.empty()) {
        OpenContainer& container = open.back();
        const std::string* name = nullptr;
        const CQJSON* child = nullptr;
        if (!NextChild(container, &name, &child)) {
            CQJSONWriteLayout(indent, -1, buffer);
            buffer.Append(container.array != nullptr ? "]" : "}", 1);
            open.pop_back();
            continue;
        }
        if (!container.first) {
            buffer.Append(",", 1);
            CQJSONWriteLayout(indent, 0, buffer);
        }
        container.first = false;
        if (name != nullptr) {
            buffer.Append("\"", 1);
            CQJSONAppendEscaped(*name, buffer);
            buffer.Append("\":", 2);
        }
        OpenValue(child, indent, buffer, open); // may move the list's entries
    }
}

namespace {

// What the escaper does with each byte: copy it within a run (0), escape it
// or end the text at a NUL (1), or check a multi-byte sequence (2).
constexpr std::array<uint8_t, 256> MakeEscapeClasses()
{
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 0x20; ++c)
        classes[c] = 1;
    classes['"'] = classes['\\'] = classes['/'] = 1;
    for (int c = 0x80; c < 0x100; ++c)
        classes[c] = 2;
    return classes;
}

constexpr std::array<uint8_t, 256> kEscapeClasses = MakeEscapeClasses();

} // namespace

void CQJSONAppendEscaped(const std::string& text, CQJSONParseBuffer& buffer)
{
    static const char kHex[] = "0123456789ABCDEF";
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = s + text.size();
    const unsigned char* run = s;
    auto flush = [&](const unsigned char* upTo) {
        if (upTo > run)
            buffer.Append(reinterpret_cast<const char*>(run), upTo - run);
    };
    while (s < end) {
        // Eight plain bytes at a time: none below 0x20 (NUL included), none
        // from 0x80 on, no quote, slash or backslash.
        while (end - s >= 8) {
            uint64_t x;
            memcpy(&x, s, sizeof x);
            constexpr uint64_t kOnes = 0x0101010101010101ull;
            constexpr uint64_t kHigh = 0x8080808080808080ull;
            auto hasZeroByte = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
            const uint64_t special = ((x - 0x20 * kOnes) & ~x) | x | hasZeroByte(x ^ ('"' * kOnes)) |
                                     hasZeroByte(x ^ ('\\' * kOnes)) | hasZeroByte(x ^ ('/' * kOnes));
            if ((special & kHigh) != 0)
                break;
            s += 8;
        }
        if (s >= end)
            break;
        const unsigned char c = *s;
        const uint8_t kind = kEscapeClasses[c];
        if (kind == 0) {
            ++s;
            continue;
        }
        if (kind == 2) {
            const size_t n = CQJSONSequenceLengthByShape(s, end);
            if (n > 0) {
                s += n;
                continue;
            }
            // A byte that starts no well-formed sequence is dropped.
            flush(s);
            ++s;
            run = s;
            continue;
        }
        if (c == 0)
            break; // the text ends at its first NUL
        flush(s);
        char escape[7] = {'\\', 0, 0, 0, 0, 0, 0};
        int64_t length = 2;
        switch (c) {
        case '"': escape[1] = '"'; break;
        case '\\': escape[1] = '\\'; break;
        case '/': escape[1] = '/'; break;
        case 8: escape[1] = 'b'; break;
        case 9: escape[1] = 't'; break;
        case 10: escape[1] = 'n'; break;
        case 13: escape[1] = 'r'; break;
        default:
            escape[1] = 'u';
            escape[2] = '0';
            escape[3] = '0';
            escape[4] = kHex[c >> 4];
            escape[5] = kHex[c & 0x0F];
            length = 6;
            break;
        }
        buffer.Append(escape, length);
        ++s;
        run = s;
    }
    flush(s);
}
