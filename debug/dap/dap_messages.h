// SPDX-License-Identifier: GPL-3.0-or-later
// The Debug Adapter Protocol's messages on a byte stream: a header
// ("Content-Length: N", other header lines ignored), an empty line, then N
// bytes of JSON. Whatever arrives is checked before it is trusted: a header
// without a length, a length past MaxMessage or text that is no JSON object
// breaks the stream.
#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace dap {

using Json = nlohmann::json;

class MessageReader {
public:
    static constexpr size_t MaxMessage = 16u << 20;
    static constexpr size_t MaxHeader = 4096;

    void Feed(const char* data, size_t size) { buffer_.append(data, size); }
    // The next whole message, or nothing while none is complete. After a
    // broken message, error says why and nothing more is read.
    std::optional<Json> Next(std::string& error);
    bool Broken() const { return broken_; }

private:
    std::string buffer_;
    bool broken_ = false;
};

// The message with its header, ready to be written.
std::string Frame(const Json& message);

// Base64, as readMemory and writeMemory carry bytes; false for text that is
// not base64.
std::string EncodeBase64(const std::string& bytes);
bool DecodeBase64(const std::string& text, std::string& bytes);

}  // namespace dap
