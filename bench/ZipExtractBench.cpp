// Extracting an archive of 10,000 files (about 200 MB, in 100 folders) into a fresh folder
// with CUnZipArchive::unzipArchive against the unzip command (peer), in the same run, on
// the file system of $TMPDIR. The archive is built at start-up; both outputs are extracted
// once and compared (names, modes, contents) before any timing. Between repetitions the
// output is removed and the file system synced, so neither side pays for the other's
// write-back. Prints the median time ratio ours / peer over the repetitions (goal <= 1.1).
#include <benchmark/benchmark.h>
#include <minizip/zip.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "Base/CUnZipArchive.h"
#include "RateReporter.h"

// Passed to posix_spawnp, so unzip runs with the bench's own environment, including the PATH it is
// searched on.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
// With 100 x 100 files the mean file size is 200,000,000 / 10,000 = 20,000 bytes.
constexpr int64_t kTotalBytes = 200LL * 1000 * 1000;

std::string Root() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/velm-zip-bench";
}
std::string Archive() { return Root() + "/archive.zip"; }

// Text-like contents that compress about as well as program files and documents do.
std::string Contents(uint32_t seed, size_t size) {
  static const char* const kWords[] = {"velm ", "photo ", "layer ", "0x3f2a ", "render\n", "tile ", "{ ", "} ",
                                       "return ", "int ", "float ", "brush ", "mask ", "curve ", "= ", "; "};
  std::string out;
  out.reserve(size + 16);
  // The + 1 makes seed 0 start at 1, since the xorshift steps below never leave a state of 0.
  uint32_t state = seed * 2654435761u + 1;
  // The last word can overshoot size by a few bytes; the reserve covers that, and the resize below
  // trims the result to exactly size.
  while (out.size() < size) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // About one step in five appends one byte from the state's bits instead of a word.
    if (state % 5 == 0)
      out.push_back(static_cast<char>(state >> 8));  // some incompressible bytes
    else
      out += kWords[state % 16];
  }
  out.resize(size);
  return out;
}

// Writes the archive: Unix entries of mode 0644 (every tenth 0755), deflated.
bool BuildArchive(int64_t* bytes) {
  zipFile zip = zipOpen64(Archive().c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) return false;
  const size_t mean = static_cast<size_t>(kTotalBytes / (kFolders * kFilesPerFolder));
  bool ok = true;
  *bytes = 0;
  for (int folder = 0; folder < kFolders && ok; ++folder) {
    for (int file = 0; file < kFilesPerFolder && ok; ++file) {
      const uint32_t seed = static_cast<uint32_t>(folder * kFilesPerFolder + file);
      // Sizes run from mean / 2 to mean / 2 + mean - 1, so 10,000 to 29,999 bytes, averaging near
      // the mean; *bytes sums the exact total, so the run does not rely on it being 200 MB.
      const size_t size = mean / 2 + (seed * 7919u) % mean;
      const std::string data = Contents(seed, size);
      char name[64];
      std::snprintf(name, sizeof name, "folder%03d/file%04d.dat", folder, file);
      zip_fileinfo info{};
      // The same timestamp for every entry, so each build of the archive is alike.
      info.tmz_date = {0, 0, 12, 1, 4, 2021};
      // The upper 16 bits of the external attributes carry the Unix mode; seeds 0, 10, 20 and so
      // on get 0755.
      info.external_fa = static_cast<uLong>(S_IFREG | (seed % 10 == 0 ? 0755 : 0644)) << 16;
      // Version made by host 3 (Unix) lets both extractors apply those mode bits; -MAX_WBITS
      // writes raw deflate at level 6.
      ok = zipOpenNewFileInZip4_64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0, -MAX_WBITS,
                                   8, Z_DEFAULT_STRATEGY, nullptr, 0, (3u << 8) | 20, 0, 0) == ZIP_OK &&
           zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK &&
           zipCloseFileInZip(zip) == ZIP_OK;
      *bytes += static_cast<int64_t>(size);
    }
  }
  // The archive is closed even after a failed entry, and both must succeed.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

CFRef<CFStringRef> Str(const std::string& text) {
  return CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, text.c_str(), kCFStringEncodingUTF8));
}

bool ExtractOurs(const std::string& out) {
  auto zip = CoreRef<CUnZipArchive>::Adopt(new CUnZipArchive());
  return zip->openArchive(Str(Archive())) && zip->unzipArchive(Str(out)) == 0;
}

bool ExtractPeer(const std::string& out) {
  // -qq keeps unzip silent and -o overwrites without asking, so it never waits for input.
  std::vector<std::string> args = {"unzip", "-qq", "-o", Archive(), "-d", out};
  std::vector<char*> argv;
  // argv points into the strings of args, which must outlive the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "unzip", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // A signal or any nonzero exit status counts as a failed extraction.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Clear(const std::string& out) {
  std::error_code ignored;
  // Errors are ignored so a folder that does not exist yet is fine; sync writes back what was
  // extracted, so the next timed repetition does not pay for it.
  fs::remove_all(out, ignored);
  ::sync();
}

// Every file below folder: relative path -> mode and contents.
std::map<std::string, std::string> Tree(const std::string& folder) {
  std::map<std::string, std::string> tree;
  // Folders are entries too, described by their mode alone: 100 folders + 10,000 files = 10,100
  // entries.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat st;
    // lstat reports a link itself rather than what it points to.
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    // The mode leads each description, so differing permissions make the trees unequal.
    std::string description = std::to_string(st.st_mode) + ":";
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      description += text.str();
    }
    tree[fs::relative(entry.path(), folder).string()] = std::move(description);
  }
  return tree;
}

int64_t gBytes = 0;

void Run(benchmark::State& state, bool ours) {
  const std::string out = Root() + (ours ? "/ours" : "/peer");
  for (auto _ : state) {
    // Removing the last output is untimed; each repetition extracts into an empty place.
    state.PauseTiming();
    Clear(out);
    state.ResumeTiming();
    if (!(ours ? ExtractOurs(out) : ExtractPeer(out))) {
      state.SkipWithError("extraction failed");
      break;
    }
  }
  Clear(out);  // the timed loop is over
  // Each iteration counts the archive's total uncompressed bytes.
  state.SetBytesProcessed(state.iterations() * gBytes);
  state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}

}  // namespace

int main(int argc, char** argv) {
  // Anything left under the root by an earlier run goes first.
  Clear(Root());
  fs::create_directories(Root());
  if (!BuildArchive(&gBytes)) {
    std::fprintf(stderr, "the archive could not be built in %s\n", Root().c_str());
    return 1;
  }
  const std::string checkOurs = Root() + "/check-ours", checkPeer = Root() + "/check-peer";
  if (!ExtractOurs(checkOurs) || !ExtractPeer(checkPeer)) {
    std::fprintf(stderr, "an extraction failed\n");
    return 1;
  }
  const auto ours = Tree(checkOurs), peer = Tree(checkPeer);
  // Equal trees could still both be incomplete, so the entry count must also be 10,100.
  if (ours != peer || ours.size() != static_cast<size_t>(kFolders * (kFilesPerFolder + 1))) {
    std::fprintf(stderr, "the outputs differ (%zu and %zu items)\n", ours.size(), peer.size());
    return 1;
  }
  std::printf("outputs equal: %zu files and folders, %.0f MB\n", ours.size(), static_cast<double>(gBytes) / 1e6);
  Clear(checkOurs);
  Clear(checkPeer);

  benchmark::RegisterBenchmark("Ours/Unzip10000", Run, true)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Peer/Unzip10000", Run, false)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
  RateReporter::Initialize(argc, argv);
  RateReporter reporter("bytes_per_second", [](const RateReporter& rates) {
    std::printf("\n%-12s %10s %10s %16s  %s\n", "case", "ours MB/s", "peer MB/s", "time ours/peer", "peer");
    // The prefixes "Ours/" and "Peer/" each match the single benchmark registered under them.
    std::printf("%-12s %10.0f %10.0f %16.2f  unzip -qq -o (goal <= 1.10, median of %zu repetitions)\n", "Unzip10000",
                rates.Rate("Ours/") / 1e6, rates.Rate("Peer/") / 1e6, rates.MedianTimeRatio("Ours/", "Peer/"),
                rates.Repetitions("Ours/"));
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  Clear(Root());
  return 0;
}
