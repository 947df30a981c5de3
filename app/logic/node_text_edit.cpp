/*
 * Carries node texts that may not be valid UTF-8 through an editor holding Unicode text, and back
 * to the same bytes. One decoder, SequenceAt, drives the validity check and both conversions, so
 * they agree on where a sequence starts and ends. The commit also needs the text from before the
 * edit, because its validity decides whether escapes were used at all.
 */
#include "node_text_edit.h"

#include <cstdint>

namespace velko {

namespace {

constexpr std::uint32_t kEscapeBase = 0xF700;
// Bytes below 0x80 always decode as ASCII, so only the upper half of the byte values needs an
// escape.
constexpr std::uint32_t kFirstEscape = kEscapeBase + 0x80;
constexpr std::uint32_t kLastEscape = kEscapeBase + 0xFF;

// The length of the valid UTF-8 sequence at `at` and its code point; 0 when none starts there.
std::size_t SequenceAt(std::string_view bytes, std::size_t at, std::uint32_t& codePoint) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length;
    std::uint32_t minimum;
    // 0xC0 and 0xC1 could only begin overlong forms, and a lead above 0xF4 would exceed U+10FFFF,
    // so neither is accepted.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // Callers keep at below the size, so the subtraction cannot wrap.
    if (bytes.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below the minimum 0x800,
    // and F4 90 80 80 to 0x110000.
    if (codePoint < minimum || codePoint > 0x10FFFF) return 0;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
    return length;
}

// Byte 0xE9 has the escape U+F7E9, which is written as EF 9F A9.
void AppendUtf8(std::string& text, std::uint32_t codePoint) {
    // Only the escapes are written here: three bytes each.
    text += static_cast<char>(0xE0 | (codePoint >> 12));
    text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (codePoint & 0x3F));
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    std::uint32_t codePoint = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = SequenceAt(bytes, at, codePoint);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string EditableNodeText(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    std::string text;
    std::uint32_t codePoint = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = SequenceAt(bytes, at, codePoint);
        // A genuine U+F7E9 must not be copied through, or the commit would shrink it to the single
        // byte E9. Its bytes EF 9F A9 become three escapes instead.
        if (length > 0 && (codePoint < kFirstEscape || codePoint > kLastEscape)) {
            text.append(bytes.substr(at, length));
            at += length;
            continue;
        }
        // A stray byte, or every byte of a character that looks like an escape.
        for (const std::size_t end = at + (length > 0 ? length : 1); at < end; ++at)
            AppendUtf8(text, kEscapeBase + static_cast<unsigned char>(bytes[at]));
    }
    return text;
}

std::string CommittedNodeText(std::string_view edited, std::string_view original) {
    // A valid original was shown without escapes, so a character from the escape range is real
    // text here and must stay.
    if (IsValidUtf8(original)) return std::string(edited);
    std::string bytes;
    std::uint32_t codePoint = 0;
    for (std::size_t at = 0; at < edited.size();) {
        const std::size_t length = SequenceAt(edited, at, codePoint);
        if (length == 0) {  // not from the editor; passed on as it is
            bytes += edited[at++];
        } else if (codePoint >= kFirstEscape && codePoint <= kLastEscape) {
            bytes += static_cast<char>(codePoint - kEscapeBase);
            at += length;
        } else {
            bytes.append(edited.substr(at, length));
            at += length;
        }
    }
    return bytes;
}

}  // namespace velko
