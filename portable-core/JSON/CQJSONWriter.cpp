#include "portable-core/JSON/CQJSONWriter.h"

#include <cstring>
#include <utility>
#include <vector>

#include "portable-core/JSON/CQJSONArray.h"
#include "portable-core/JSON/CQJSONObject.h"
#include "portable-core/text/KTAVStringUtils.h"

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
    std::string text;
    if (buffer.LastWriteWasLayout()) {
        // Layout follows layout: only a deeper level adds tabs.
        if (change <= 0)
            return;
        text.assign(static_cast<size_t>(change), '\t');
    } else {
        if (buffer.GetLength() > buffer.GetStart())
            text += '\n';
        if (*indent > 0)
            text.append(static_cast<size_t>(*indent), '\t');
    }
    buffer.Write(text.c_str(), static_cast<int64_t>(text.size()));
}

namespace {

// One open container of CQJSONWriteTree: its children still to write.
struct OpenContainer {
    const CQJSONArray* array = nullptr; // null for an object
    std::vector<std::pair<const std::string*, const CQJSON*>> members;
    size_t next = 0;
    bool first = true;
};

// Writes a scalar, or the opening of a container and puts it on the list.
void OpenValue(const CQJSON* node, int* indent, CQJSONParseBuffer& buffer, std::vector<OpenContainer>& open)
{
    if (!node->IsArray() && !node->IsObject()) {
        node->Write(indent, buffer);
        return;
    }
    OpenContainer container;
    if (node->IsArray())
        container.array = static_cast<const CQJSONArray*>(node);
    else
        container.members = static_cast<const CQJSONObject*>(node)->GetMembersInWritingOrder();
    CQJSONWriteLayout(indent, 0, buffer);
    buffer.Append(container.array != nullptr ? "[" : "{", 1);
    CQJSONWriteLayout(indent, +1, buffer);
    open.push_back(std::move(container));
}

} // namespace

void CQJSONWriteTree(const CQJSON* root, int* indent, CQJSONParseBuffer& buffer)
{
    std::vector<OpenContainer> open;
    OpenValue(root, indent, buffer, open);
    while (!open.empty()) {
        OpenContainer& container = open.back();
        const std::string* name = nullptr;
        const CQJSON* child = nullptr;
        if (container.array != nullptr) {
            // An undefined element has no text; leaving it out keeps the
            // array readable (a bare separator would end it on the next read).
            const int count = container.array->GetCount();
            while (container.next < static_cast<size_t>(count) &&
                   !container.array->PeekElement(static_cast<int>(container.next))->IsValid())
                ++container.next;
            if (container.next < static_cast<size_t>(count))
                child = container.array->PeekElement(static_cast<int>(container.next++));
        } else if (container.next < container.members.size()) {
            name = container.members[container.next].first;
            child = container.members[container.next].second;
            ++container.next;
        }
        if (child == nullptr) {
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

// Length of the strictly well-formed multi-byte UTF-8 sequence at s, or 0. A
// sequence followed by a stray continuation byte counts as broken. Strict so
// that the text every JSON reader takes is all we ever write.
size_t WellFormedSequence(const unsigned char* s, const unsigned char* end)
{
    const size_t n = KTAVUTF8SequenceLength(s, static_cast<size_t>(end - s));
    if (n == 0 || (s + n < end && (s[n] & 0xC0) == 0x80))
        return 0;
    return n;
}

} // namespace

void CQJSONAppendEscaped(const std::string& text, CQJSONParseBuffer& buffer)
{
    static const char kHex[] = "0123456789ABCDEF";
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = s + strnlen(text.data(), text.size());
    const unsigned char* run = s;
    auto flush = [&](const unsigned char* upTo) {
        if (upTo > run)
            buffer.Append(reinterpret_cast<const char*>(run), upTo - run);
    };
    while (s < end) {
        const unsigned char c = *s;
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '/') {
            ++s;
            continue;
        }
        if (c >= 0x80) {
            const size_t n = WellFormedSequence(s, end);
            if (n > 0) {
                s += n;
                continue;
            }
            flush(s);
            ++s;
            run = s;
            continue;
        }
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
