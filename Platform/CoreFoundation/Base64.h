#pragma once
// Private: base64 as property lists carry data (RFC 4648 alphabet, "=" padding).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cf {

// The base64 text of bytes, without line breaks.
std::string Base64Encode(const uint8_t* bytes, size_t length);

// The length of the bytes that text decodes to, white space skipped; false when text is not
// base64. Padding may be left out; anything after the padding other than white space and a
// character outside the alphabet are errors.
bool Base64DecodedLength(std::string_view text, size_t* length);
// Decodes text that Base64DecodedLength accepted into out, which holds the length it gave.
void Base64DecodeInto(std::string_view text, uint8_t* out);

}  // namespace cf
