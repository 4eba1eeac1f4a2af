/*
 * Converts bytes to base64 text and back, using the standard alphabet and "=" padding. Encoding
 * packs each three bytes into a 24-bit value and emits four characters for it. Decoding takes two
 * passes. Base64DecodedLength checks the text and computes the output size. Base64DecodeInto then
 * writes the bytes without checking anything, so it must only be given text that the first pass
 * accepted.
 */
#include "Base64.h"

namespace cf {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of c, -1 for white space, -2 for anything else.
int SextetOf(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r') return -1;
  return -2;
}

}  // namespace

std::string Base64Encode(const uint8_t* bytes, size_t length) {
  std::string out;
  // Every started group of three bytes needs four characters: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
  out.reserve((length + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(kAlphabet[(v >> 6) & 63]);
    out.push_back(kAlphabet[v & 63]);
  }
  const size_t rest = length - i;
  if (rest > 0) {
    uint32_t v = uint32_t{bytes[i]} << 16;
    if (rest == 2) v |= uint32_t{bytes[i + 1]} << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    // One leftover byte fills only two characters and takes two "=", so the single byte 0xFF
    // encodes as "/w==".
    out.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

bool Base64DecodedLength(std::string_view text, size_t* length) {
  size_t sextets = 0;
  size_t padding = 0;
  for (unsigned char c : text) {
    if (c == '=') {
      ++padding;
      continue;
    }
    const int v = SextetOf(c);
    if (v == -1) continue;
    if (v == -2 || padding > 0) return false;
    ++sextets;
  }
  switch (sextets % 4) {
    case 0:
      if (padding != 0) return false;
      break;
    case 1:
      return false;
    case 2:
      if (padding != 0 && padding != 2) return false;
      break;
    default:  // 3
      if (padding != 0 && padding != 1) return false;
      break;
  }
  *length = sextets / 4 * 3 + (sextets % 4 == 0 ? 0 : sextets % 4 - 1);
  return true;
}

void Base64DecodeInto(std::string_view text, uint8_t* out) {
  uint32_t acc = 0;
  int count = 0;  // sextets in acc
  for (unsigned char c : text) {
    const int v = SextetOf(c);
    if (v < 0) continue;  // white space and padding
    acc = (acc << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      *out++ = static_cast<uint8_t>(acc >> 16);
      *out++ = static_cast<uint8_t>(acc >> 8);
      *out++ = static_cast<uint8_t>(acc);
      acc = 0;
      count = 0;
    }
  }
  // A tail of 2 sextets holds 12 bits, whose top 8 form one byte. A tail of 3 holds 18 bits, which
  // give two bytes.
  if (count == 2) {
    *out = static_cast<uint8_t>(acc >> 4);
  } else if (count == 3) {
    *out++ = static_cast<uint8_t>(acc >> 10);
    *out = static_cast<uint8_t>(acc >> 2);
  }
}

}  // namespace cf
