#pragma once
// Private: base64 as property lists carry data (RFC 4648 alphabet, "=" padding).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cf {

// The base64 text of bytes, without line breaks.
std::string Base64Encode(const uint8_t* bytes, size_t length);

// Decodes text, skipping white space. Padding may be left out; anything after the padding
// other than white space and a character outside the alphabet are errors.
bool Base64Decode(std::string_view text, std::vector<uint8_t>* out);

}  // namespace cf
