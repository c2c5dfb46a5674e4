#include "portable-core/JSON/CQJSONWriter.h"

#include <cstring>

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
