#pragma once
// Test helper: binary property lists made to expand when read with mutable containers.
#include <cstdint>
#include <string>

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

}  // namespace VelmTest
