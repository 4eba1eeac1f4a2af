// libFuzzer target for the HTTP message reader of the local message server: whatever reads
// must be harmless to use and read back the same from its own written form, or be refused
// by Write as too long to read back, and cost no more than it is charged, in linear work
// and time (HTTPMessageCheck.h). A custom mutator shares objects and lengthens strings in
// binary lists carried as bodies (PropertyListMutator.h), keeping the lengths that announce
// them right.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#define VELM_HTTP_MESSAGE_TIME_BOUND
#include "HTTPMessageCheck.h"
#include "PropertyListMutator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  if (VelmHTTPMessageCheck::Check(bytes, size) == VelmHTTPMessageCheck::kBroken) std::abort();
  return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

// Mutates the binary list that ends the message (a body, or the list of a packed body), and
// the Content-Length and packed length that announce it; 0 when there is none.
size_t MutateBodyList(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  const std::string message(reinterpret_cast<const char*>(data), size);
  const size_t list = message.find("bplist00");
  if (list == std::string::npos) return 0;
  const size_t oldLength = size - list;
  std::string bytes = message.substr(list);
  bytes.resize(std::max(maxSize, oldLength));
  const size_t newLength = VelmFuzz::MutateBinaryList(reinterpret_cast<uint8_t*>(bytes.data()), oldLength,
                                                      maxSize > list ? maxSize - list : 0, seed);
  if (newLength == 0) return 0;
  bytes.resize(newLength);
  std::string head = message.substr(0, list);
  // A packed body's list length stands just before the list.
  if (list >= 4) {
    uint32_t announced = 0;
    for (size_t i = list - 4; i < list; ++i) announced = announced << 8 | static_cast<uint8_t>(head[i]);
    if (announced == oldLength)
      for (size_t i = 0; i < 4; ++i) head[list - 4 + i] = static_cast<char>(newLength >> (24 - 8 * i));
  }
  const std::string field = "Content-Length: ";
  const size_t at = head.find(field);
  if (at != std::string::npos) {
    const size_t digits = at + field.size();
    size_t end = digits;
    while (end < head.size() && head[end] >= '0' && head[end] <= '9') ++end;
    const long long body = std::atoll(head.substr(digits, end - digits).c_str());
    const long long length = body + static_cast<long long>(newLength) - static_cast<long long>(oldLength);
    if (length >= 0) head.replace(digits, end - digits, std::to_string(length));
  }
  const std::string out = head + bytes;
  if (out.size() > maxSize) return 0;
  std::memcpy(data, out.data(), out.size());
  return out.size();
}

}  // namespace

// One mutation in four changes a body's binary list; the others are libFuzzer's own.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  if (seed % 4 == 0) {
    const size_t mutated = MutateBodyList(data, size, maxSize, seed);
    if (mutated != 0) return mutated;
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}
