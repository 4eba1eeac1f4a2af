/*
 * Computes keyed 64-bit hashes with the SipHash construction, using one key per process that is
 * read from the kernel's random source on the first hash. KeyedHash uses one compression round and
 * three finalization rounds. PlaceHash re-hashes an existing hash under the same key and equals
 * KeyedHash over that hash's 8 bytes. A per-thread counter lets callers add up probe steps and
 * read the total back.
 */
#include "KeyedHash.h"

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace cf {

namespace {

inline uint64_t Rotate(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

struct State {
  uint64_t v0, v1, v2, v3;

  void Round() {
    v0 += v1;
    v1 = Rotate(v1, 13);
    v1 ^= v0;
    v0 = Rotate(v0, 32);
    v2 += v3;
    v3 = Rotate(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = Rotate(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = Rotate(v1, 17);
    v1 ^= v2;
    v2 = Rotate(v2, 32);
  }
  void Compress(uint64_t word, int rounds) {
    v3 ^= word;
    for (int i = 0; i < rounds; ++i) Round();
    v0 ^= word;
  }
  uint64_t Finish(int rounds) {
    v2 ^= 0xff;
    for (int i = 0; i < rounds; ++i) Round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

State Start(uint64_t k0, uint64_t k1) {
  return State{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
}

struct ProcessKey {
  uint64_t k0;
  uint64_t k1;
};

bool ReadRandom(void* bytes, size_t length) {
  auto* at = static_cast<unsigned char*>(bytes);
  size_t got = 0;
  // Failed calls and short reads each use up one of eight attempts. If getrandom cannot fill the
  // key, /dev/urandom refills it from the start.
  for (int attempt = 0; attempt < 8 && got < length; ++attempt) {
    const ssize_t n = ::getrandom(at + got, length - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  if (got == length) return true;
  const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  got = 0;
  for (int attempt = 0; attempt < 8 && got < length; ++attempt) {
    const ssize_t n = ::read(fd, at + got, length - got);
    if (n > 0) got += static_cast<size_t>(n);
  }
  ::close(fd);
  return got == length;
}

ProcessKey MakeKey() {
  ProcessKey key{};
  if (ReadRandom(&key, sizeof key)) return key;
  // No source of randomness: what differs between runs at least.
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const uint64_t mixed[3] = {static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30),
                             static_cast<uint64_t>(::getpid()), reinterpret_cast<uintptr_t>(&key)};
  // Each half hashes the clock, the process ID and a stack address, keyed by two of those same
  // values, so runs still differ without a random source.
  key.k0 = SipHash(1, 3, mixed[0], mixed[1], mixed, sizeof mixed);
  key.k1 = SipHash(1, 3, mixed[2], mixed[0], mixed, sizeof mixed);
  return key;
}

const ProcessKey& Key() {
  // The local static is initialized exactly once, even with concurrent first callers, so the whole
  // process uses one key.
  static const ProcessKey key = MakeKey();
  return key;
}

thread_local uint64_t tProbeSteps __attribute__((tls_model("initial-exec"))) = 0;

}  // namespace

uint64_t SipHash(int c, int d, uint64_t k0, uint64_t k1, const void* bytes, size_t length) {
  State state = Start(k0, k1);
  const auto* at = static_cast<const unsigned char*>(bytes);
  const size_t whole = length & ~static_cast<size_t>(7);
  for (size_t i = 0; i < whole; i += 8) {
    uint64_t word;
    std::memcpy(&word, at + i, 8);
    state.Compress(word, c);
  }
  // The final word holds the length in its top byte and the 0 to 7 leftover bytes below it. For 11
  // bytes this is 11<<56 | at[8] | at[9]<<8 | at[10]<<16; empty input compresses one zero word.
  uint64_t last = static_cast<uint64_t>(length) << 56;
  for (size_t i = whole; i < length; ++i) last |= static_cast<uint64_t>(at[i]) << (8 * (i - whole));
  state.Compress(last, c);
  return state.Finish(d);
}

uint64_t KeyedHash(const void* bytes, size_t length) {
  const ProcessKey& key = Key();
  return SipHash(1, 3, key.k0, key.k1, bytes, length);
}

uint64_t PlaceHash(uint64_t hash) {
  const ProcessKey& key = Key();
  State state = Start(key.k0, key.k1);
  state.Compress(hash, 1);
  // This is the length word of an 8-byte message with no leftover bytes.
  state.Compress(static_cast<uint64_t>(8) << 56, 1);
  return state.Finish(3);
}

uint64_t ProbeSteps() { return tProbeSteps; }

// The counter is per thread, starts at zero and only grows.
void CountProbeSteps(uint64_t steps) { tProbeSteps += steps; }

}  // namespace cf
