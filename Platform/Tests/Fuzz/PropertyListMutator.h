#pragma once
// Structural mutations of binary property lists for libFuzzer's custom mutators: the list is
// taken apart into its objects, changed so that objects are shared and strings grow, and put
// together again with widths that fit. What reading costs per reference to a shared object
// (hashing, comparing, copying) shows only on lists that share large objects many times,
// which byte-wise mutation almost never makes:
//   - a dictionary's keys all refer to one string, or alternate between it and a new object
//     of the same text;
//   - a string repeats its text up to 64 times;
//   - a container repeats its references up to 64 times.
// Anything that does not take apart as a binary list is left to the caller.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace VelmFuzz {

class BinaryListMutator {
 public:
  // Takes bytes apart; false when they are not a binary list whose objects it understands.
  bool Parse(const uint8_t* bytes, size_t size) {
    objects_.clear();
    if (size < 8 + 32 || std::memcmp(bytes, "bplist00", 8) != 0) return false;
    const uint8_t* trailer = bytes + size - 32;
    const int offsetSize = trailer[6];
    const int refSize = trailer[7];
    const uint64_t count = Unsigned(trailer + 8, 8);
    top_ = Unsigned(trailer + 16, 8);
    const uint64_t table = Unsigned(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || table > size - 32 || count == 0 ||
        count > (size - 32 - table) / static_cast<uint64_t>(offsetSize) || top_ >= count || count > kMaxObjects)
      return false;
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t at = Unsigned(bytes + table + i * static_cast<uint64_t>(offsetSize), offsetSize);
      Object object;
      if (at < 8 || at >= table || !ReadObject(bytes, table, at, refSize, &object)) return false;
      objects_.push_back(std::move(object));
    }
    return true;
  }

  // One mutation chosen by random; false when none applies.
  bool Mutate(std::mt19937& random) {
    if (objects_.empty()) return false;
    std::vector<size_t> strings, dicts, containers;
    for (size_t i = 0; i < objects_.size(); ++i) {
      const uint8_t kind = objects_[i].marker >> 4;
      if (kind == 0x5 || kind == 0x6) strings.push_back(i);
      if (kind == 0xD) dicts.push_back(i);
      if (kind == 0xA || kind == 0xD) containers.push_back(i);
    }
    auto pick = [&](const std::vector<size_t>& from) { return from[random() % from.size()]; };
    switch (random() % 4) {
      case 0:    // a dictionary's keys all refer to one string
      case 1: {  // or alternate between it and a new object of the same text
        if (dicts.empty() || strings.empty()) return false;
        const size_t chosen = pick(dicts);
        const uint64_t key = pick(strings);
        uint64_t other = key;
        if (random() % 2 == 1) {
          other = objects_.size();
          const Object copy = objects_[key];
          objects_.push_back(copy);
        }
        Object& dict = objects_[chosen];
        const size_t entries = dict.refs.size() / 2;
        for (size_t i = 0; i < entries; ++i) dict.refs[i] = i % 2 == 0 ? key : other;
        return true;
      }
      case 2: {  // a string repeats its text
        if (strings.empty()) return false;
        Object& str = objects_[pick(strings)];
        if (str.payload.empty()) str.payload = (str.marker >> 4) == 0x5 ? "k" : std::string("\0k", 2);
        const size_t times = 2 + random() % 63;
        if (str.payload.size() * times > kMaxGrowth) return false;
        std::string grown;
        for (size_t i = 0; i < times; ++i) grown += str.payload;
        str.payload = std::move(grown);
        return true;
      }
      default: {  // a container repeats its references
        if (containers.empty()) return false;
        Object& container = objects_[pick(containers)];
        const size_t times = 2 + random() % 63;
        if (container.refs.empty() || container.refs.size() * times > kMaxGrowth) return false;
        const bool isDict = (container.marker >> 4) == 0xD;
        const size_t half = isDict ? container.refs.size() / 2 : container.refs.size();
        std::vector<uint64_t> keys(container.refs.begin(), container.refs.begin() + static_cast<long>(half));
        std::vector<uint64_t> values(container.refs.begin() + static_cast<long>(isDict ? half : 0), container.refs.end());
        container.refs.clear();
        for (size_t i = 0; i < times; ++i) container.refs.insert(container.refs.end(), keys.begin(), keys.end());
        if (isDict)
          for (size_t i = 0; i < times; ++i) container.refs.insert(container.refs.end(), values.begin(), values.end());
        return true;
      }
    }
  }

  // The list put together again; empty when it would pass maxSize.
  std::string Write(size_t maxSize) const {
    const int refSize = Width(objects_.size() - 1);
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const Object& object : objects_) {
      offsets.push_back(out.size());
      const uint8_t kind = object.marker >> 4;
      if (kind == 0x5 || kind == 0x6 || kind == 0x4) {
        const uint64_t count = kind == 0x6 ? object.payload.size() / 2 : object.payload.size();
        Count(kind, count, &out);
        out += object.payload;
      } else if (kind == 0xA || kind == 0xD) {
        Count(kind, kind == 0xD ? object.refs.size() / 2 : object.refs.size(), &out);
        for (uint64_t ref : object.refs) BigEndian(ref, refSize, &out);
      } else {
        out.push_back(static_cast<char>(object.marker));
        out += object.payload;
      }
      if (out.size() > maxSize) return std::string();
    }
    const uint64_t table = out.size();
    const int offsetSize = Width(table);
    for (uint64_t offset : offsets) BigEndian(offset, offsetSize, &out);
    out.append(6, '\0');
    out.push_back(static_cast<char>(offsetSize));
    out.push_back(static_cast<char>(refSize));
    BigEndian(objects_.size(), 8, &out);
    BigEndian(top_, 8, &out);
    BigEndian(table, 8, &out);
    return out.size() > maxSize ? std::string() : out;
  }

 private:
  static constexpr uint64_t kMaxObjects = 1 << 16;
  static constexpr size_t kMaxGrowth = size_t{1} << 20;

  // A marker, and its payload: a string's or data's bytes, a scalar's bytes after the
  // marker, or a container's references.
  struct Object {
    uint8_t marker = 0;
    std::string payload;
    std::vector<uint64_t> refs;
  };

  static uint64_t Unsigned(const uint8_t* at, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | at[i];
    return value;
  }
  static int Width(uint64_t value) { return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFFu ? 4 : 8; }
  static void BigEndian(uint64_t value, int size, std::string* out) {
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
  }
  static void Count(uint8_t kind, uint64_t count, std::string* out) {
    if (count < 15) {
      out->push_back(static_cast<char>(kind << 4 | count));
      return;
    }
    out->push_back(static_cast<char>(kind << 4 | 0x0F));
    const int width = Width(count);
    out->push_back(static_cast<char>(0x10 | (width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3)));
    BigEndian(count, width, out);
  }

  bool ReadObject(const uint8_t* bytes, uint64_t end, uint64_t at, int refSize, Object* object) {
    object->marker = bytes[at];
    const uint8_t kind = object->marker >> 4;
    uint64_t p = at + 1;
    auto count = [&](uint64_t* n) {
      if ((object->marker & 0x0F) != 0x0F) {
        *n = object->marker & 0x0F;
        return true;
      }
      if (p >= end || (bytes[p] & 0xF0) != 0x10 || (bytes[p] & 0x0F) > 3) return false;
      const int width = 1 << (bytes[p] & 0x0F);
      if (end - p - 1 < static_cast<uint64_t>(width)) return false;
      *n = Unsigned(bytes + p + 1, width);
      p += 1 + static_cast<uint64_t>(width);
      return true;
    };
    uint64_t n = 0;
    switch (kind) {
      case 0x0:
        return true;
      case 0x1:
      case 0x2:
      case 0x3: {
        const uint64_t width = kind == 0x3 ? 8 : uint64_t{1} << (object->marker & 0x0F);
        if (width > 16 || end - p < width) return false;
        object->payload.assign(reinterpret_cast<const char*>(bytes + p), width);
        return true;
      }
      case 0x4:
      case 0x5:
      case 0x6: {
        if (!count(&n)) return false;
        const uint64_t length = kind == 0x6 ? 2 * n : n;
        if (n > end || end - p < length) return false;
        object->payload.assign(reinterpret_cast<const char*>(bytes + p), length);
        return true;
      }
      case 0xA:
      case 0xD: {
        if (!count(&n)) return false;
        const uint64_t refs = kind == 0xD ? 2 * n : n;
        if (n > end || (end - p) / static_cast<uint64_t>(refSize) < refs) return false;
        for (uint64_t i = 0; i < refs; ++i) {
          const uint64_t ref = Unsigned(bytes + p + i * static_cast<uint64_t>(refSize), refSize);
          object->refs.push_back(ref);
        }
        return true;
      }
      default:
        return false;
    }
  }

  std::vector<Object> objects_;
  uint64_t top_ = 0;
};

// Mutates the binary list of size bytes at data in place (at most maxSize); 0 when it does not
// take apart or no mutation applies.
inline size_t MutateBinaryList(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  BinaryListMutator list;
  if (!list.Parse(data, size)) return 0;
  std::mt19937 random(seed);
  bool changed = false;
  for (int round = 0, rounds = 1 + static_cast<int>(random() % 3); round < rounds; ++round)
    changed = list.Mutate(random) || changed;
  if (!changed) return 0;
  const std::string out = list.Write(maxSize);
  if (out.empty()) return 0;
  std::memcpy(data, out.data(), out.size());
  return out.size();
}

}  // namespace VelmFuzz
