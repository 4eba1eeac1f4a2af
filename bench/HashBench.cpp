// Throughput of the core's MD5 against OpenSSL's MD5 (EVP interface) and of the core's
// CRC-32 against zlib's crc32, in the same run, on buffers of 64 bytes, 4 KiB and 1 MiB.
// OpenSSL is called as a careful caller would: the digest fetched once and one context
// reused for every input. Prints MB/s of each (medians of the repetitions) and the median
// time ratio ours / peer for each case (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include "RateReporter.h"
#include <openssl/evp.h>
#include <stdio.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "VelmCore/VelmUtilsHash.h"
#include "velm_crc32.h"

namespace {

enum class Algorithm { kMD5, kCRC32 };

struct Case {
  const char* name;
  Algorithm algorithm;
  size_t size;
  const char* peerName;
};

const Case kCases[] = {
    {"MD5/64B", Algorithm::kMD5, 64, "OpenSSL EVP_md5"},
    {"MD5/4KiB", Algorithm::kMD5, 4096, "OpenSSL EVP_md5"},
    {"MD5/1MiB", Algorithm::kMD5, 1 << 20, "OpenSSL EVP_md5"},
    {"CRC32/64B", Algorithm::kCRC32, 64, "zlib crc32"},
    {"CRC32/4KiB", Algorithm::kCRC32, 4096, "zlib crc32"},
    {"CRC32/1MiB", Algorithm::kCRC32, 1 << 20, "zlib crc32"},
};

const std::vector<unsigned char>& Input(size_t size) {
  static std::map<size_t, std::vector<unsigned char>> inputs;
  std::vector<unsigned char>& bytes = inputs[size];
  if (bytes.empty()) {
    bytes.resize(size);
    uint32_t state = 2463534242u;
    for (auto& b : bytes) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      b = static_cast<unsigned char>(state);
    }
  }
  return bytes;
}

void RunOurs(benchmark::State& state, const Case& c) {
  const std::vector<unsigned char>& in = Input(c.size);
  unsigned char digest[16];
  uint32_t crc = 0;
  for (auto _ : state) {
    if (c.algorithm == Algorithm::kMD5) {
      VelmUtilsCalculateMD5Std(in.data(), in.size(), digest);
      benchmark::DoNotOptimize(digest);
    } else {
      crc = velm_crc32(0, in.data(), in.size());
      benchmark::DoNotOptimize(crc);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.size));
}

void RunPeer(benchmark::State& state, const Case& c) {
  const std::vector<unsigned char>& in = Input(c.size);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestSize = 0;
  uLong crc = 0;
  std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(nullptr, "MD5", nullptr), &EVP_MD_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!md || !context) {
    state.SkipWithError("no OpenSSL MD5");
    return;
  }
  for (auto _ : state) {
    if (c.algorithm == Algorithm::kMD5) {
      if (EVP_DigestInit_ex(context.get(), md.get(), nullptr) != 1 ||
          EVP_DigestUpdate(context.get(), in.data(), in.size()) != 1 ||
          EVP_DigestFinal_ex(context.get(), digest, &digestSize) != 1) {
        state.SkipWithError("EVP_Digest failed");
        break;
      }
      benchmark::DoNotOptimize(digest);
    } else {
      crc = crc32(0, in.data(), static_cast<uInt>(in.size()));
      benchmark::DoNotOptimize(crc);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(c.size));
}

}  // namespace

int main(int argc, char** argv) {
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark((std::string("Ours/") + c.name).c_str(), RunOurs, c)->MinTime(0.5);
    benchmark::RegisterBenchmark((std::string("Peer/") + c.name).c_str(), RunPeer, c)->MinTime(0.5);
  }
  RateReporter::Initialize(argc, argv);
  // One summary line per case: MB/s of ours and of the peer (medians of the repetitions),
  // and the median over the repetitions of the time ratio ours / peer (below 1: ours is
  // faster).
  RateReporter reporter("bytes_per_second", [](const RateReporter& rates) {
    printf("\n%-12s %12s %12s %16s  %s\n", "case", "ours MB/s", "peer MB/s", "time ours/peer", "peer");
    for (const Case& c : kCases) {
      const std::string ours = std::string("Ours/") + c.name, peer = std::string("Peer/") + c.name;
      printf("%-12s %12.0f %12.0f %16.2f  %s\n", c.name, rates.Rate(ours) / 1e6, rates.Rate(peer) / 1e6,
             rates.MedianTimeRatio(ours, peer), c.peerName);
    }
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
