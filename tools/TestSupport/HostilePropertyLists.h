#pragma once
// Test helper: binary property lists made to cost their readers: to expand when read with
// mutable containers, or to reuse long keys.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace VelmTest {

// An array of 255 references to an array of `count` references to one empty array, in
// 317 + count bytes. Read with mutable containers, every reference is a container of its
// own: 255 * count empty arrays from one input byte each.
inline std::string SharedEmptyArraysList(uint32_t count) {
  std::string out = "bplist00";
  const uint32_t outer = static_cast<uint32_t>(out.size());
  out += "\xAF\x10\xFF";
  out.append(255, '\x01');
  const uint32_t inner = static_cast<uint32_t>(out.size());
  out += "\xAF\x12";
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(count >> shift));
  out.append(count, '\x02');
  const uint32_t empty = static_cast<uint32_t>(out.size());
  out += "\xA0";
  const uint64_t table = out.size();
  for (uint32_t offset : {outer, inner, empty})
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(offset >> shift));
  // Trailer: 6 unused bytes, offset size 4, reference size 1, 3 objects, root 0, the table.
  out.append(6, '\0');
  out += "\x04\x01";
  for (uint64_t value : {uint64_t{3}, uint64_t{0}, table})
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
  return out;
}

// A dictionary of `entries` entries in references of one byte each: entry i's key is key
// object i % keyObjects, each a string of keyLength characters of one text, and every value
// is one integer. About 2 * entries + keyObjects * keyLength bytes; a reader that hashed or
// compared a key's whole text at every insert would take entries * keyLength steps.
inline std::string ReusedKeyList(uint32_t entries, uint32_t keyObjects, uint32_t keyLength) {
  auto bigEndian = [](std::string* out, uint64_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
  };
  std::string out = "bplist00";
  std::vector<uint64_t> offsets{out.size()};
  out += "\xDF\x12";
  bigEndian(&out, entries, 4);
  for (uint32_t i = 0; i < entries; ++i) out.push_back(static_cast<char>(1 + i % keyObjects));
  out.append(entries, static_cast<char>(1 + keyObjects));
  for (uint32_t k = 0; k < keyObjects; ++k) {
    offsets.push_back(out.size());
    out += "\x5F\x12";
    bigEndian(&out, keyLength, 4);
    out.append(keyLength, 'k');
  }
  offsets.push_back(out.size());
  out += "\x10\x01";
  const uint64_t table = out.size();
  for (uint64_t offset : offsets) bigEndian(&out, offset, 4);
  // Trailer: 6 unused bytes, offset size 4, reference size 1, the objects, root 0, the table.
  out.append(6, '\0');
  out += "\x04\x01";
  bigEndian(&out, offsets.size(), 8);
  bigEndian(&out, 0, 8);
  bigEndian(&out, table, 8);
  return out;
}

// The slot hash every table of the property-list layer once used, unkeyed: FNV-1a over the
// UTF-16 units, then a fixed finaliser. What a sender could aim keys at offline.
inline uint64_t UnkeyedSlotHash(const std::string& ascii) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : ascii) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// count distinct short keys whose unkeyed slot in a table of slots slots (a power of two)
// falls below window: with a window of count or less they fill one run, and each insert
// walks it.
inline std::vector<std::string> KeysCrowdingUnkeyedSlots(size_t count, uint64_t slots, uint64_t window) {
  std::vector<std::string> keys;
  for (uint64_t n = 0; keys.size() < count; ++n) {
    std::string key = "k";
    for (uint64_t v = n; v != 0 || key.size() == 1; v /= 26) key += static_cast<char>('a' + v % 26);
    if ((UnkeyedSlotHash(key) & (slots - 1)) < window) keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace VelmTest
