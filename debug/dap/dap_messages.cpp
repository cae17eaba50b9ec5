// SPDX-License-Identifier: GPL-3.0-or-later
#include "debug/dap/dap_messages.h"

#include <nettle/base64.h>

#include <cstdint>

#include "debug/numbers.h"

namespace dap {

// Turns a byte stream into Debug Adapter Protocol messages and back, and carries memory bytes as
// base64. Next looks for the blank line that ends a header; while none has come it waits, and
// breaks only once more than MaxHeader bytes sit buffered without one. It reads each header line,
// and the last Content-Length field decides the length. It then waits for the whole body, removes
// header and body from the buffer so the next call starts at the following message, and parses the
// body without exceptions.
std::optional<Json> MessageReader::Next(std::string& error) {
    if (broken_) return std::nullopt;
    const size_t end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) {
        if (buffer_.size() > MaxHeader) {
            broken_ = true;
            error = "a message header longer than " + std::to_string(MaxHeader) + " bytes";
        }
        return std::nullopt;
    }
    uint32_t length = 0;
    bool found = false;
    size_t line = 0;
    while (line < end) {
        const size_t next = std::min(buffer_.find("\r\n", line), end);
        const std::string field = buffer_.substr(line, next - line);
        const std::string name = "Content-Length:";
        if (field.compare(0, name.size(), name) == 0) {
            const size_t digits = field.find_first_not_of(' ', name.size());
            found = digits != std::string::npos &&
                    debugger::ParseDecimal(field.substr(digits), uint32_t(MaxMessage), length);
        }
        // Skipping the two line-end bytes; on the last line next is end, so line passes end and
        // the loop stops.
        line = next + 2;
    }
    if (!found) {
        broken_ = true;
        error = "a message without a Content-Length up to " + std::to_string(MaxMessage) + " bytes";
        return std::nullopt;
    }
    // With the header ending at 20 and a length of 5, the message is whole only from 29 buffered
    // bytes.
    if (buffer_.size() < end + 4 + length) return std::nullopt;
    const std::string body = buffer_.substr(end + 4, length);
    buffer_.erase(0, end + 4 + length);
    Json message = Json::parse(body, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        broken_ = true;
        error = "a message that is no JSON object";
        return std::nullopt;
    }
    return message;
}

std::string Frame(const Json& message) {
    // The replace handler swaps bad UTF-8 for a replacement character instead of throwing;
    // Content-Length counts the dumped body's bytes.
    const std::string body = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string EncodeBase64(const std::string& bytes) {
    // The raw encoder pads, so 4 bytes make 8 characters.
    std::string text(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(text.data(), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    return text;
}

bool DecodeBase64(const std::string& text, std::string& bytes) {
    base64_decode_ctx context;
    base64_decode_init(&context);
    // The buffer is sized for the most the text could hold; length goes in as that room and comes
    // back as the bytes written.
    bytes.assign(BASE64_DECODE_LENGTH(text.size()), '\0');
    size_t length = bytes.size();
    if (!base64_decode_update(&context, &length, reinterpret_cast<uint8_t*>(bytes.data()), text.size(),
                              text.data()) ||
        !base64_decode_final(&context))
        return false;
    bytes.resize(length);
    return true;
}

}  // namespace dap
