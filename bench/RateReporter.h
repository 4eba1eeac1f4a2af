#pragma once
// Google Benchmark's console output with the machine's load average at the start and the
// end of the run, plus the rate counter of every run collected by run name so that a
// program can print its "ours / peer" summary when the runs are done. Summaries print time
// ratios ours / peer (below 1: ours is faster).
// Repetitions of ours and of the peer are paired by their index (they run interleaved), and
// a case's ratio is the median of the per-repetition ratios.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class RateReporter : public benchmark::ConsoleReporter {
 public:
  using Summary = std::function<void(const RateReporter&)>;

  RateReporter(std::string counter, Summary summary) : fCounter(std::move(counter)), fSummary(std::move(summary)) {}

  // The command line with the defaults of every benchmark program put in front, unless it
  // says otherwise: 3 repetitions, interleaved at random between the benchmarks.
  static std::vector<char*> Arguments(int argc, char** argv) {
    static std::string repetitions = "--benchmark_repetitions=3";
    static std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    for (std::string* option : {&repetitions, &interleave}) {
      const std::string name = option->substr(0, option->find('='));
      bool given = false;
      for (int i = 1; i < argc; ++i) given |= std::string(argv[i]).rfind(name, 0) == 0;
      if (!given) args.insert(args.begin() + 1, option->data());
    }
    return args;
  }

  // benchmark::Initialize over Arguments (kept for the program's run).
  static void Initialize(int argc, char** argv) {
    static std::vector<char*> args = Arguments(argc, argv);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
  }

  // Registers "Ours/<name>" and "Peer/<name>", timed in real milliseconds.
  static void RegisterPair(const std::string& name, void (*ours)(benchmark::State&),
                           void (*peer)(benchmark::State&), double minTime = 1.0) {
    for (const auto& [side, run] : {std::pair{"Ours/", ours}, std::pair{"Peer/", peer}})
      benchmark::RegisterBenchmark((side + name).c_str(), run)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(minTime);
  }

  // Runs the registered benchmarks with the defaults of Arguments, collecting counter, and
  // prints summary at the end. The return value of main.
  static int RunAll(int argc, char** argv, std::string counter, Summary summary) {
    Initialize(argc, argv);
    RateReporter reporter(std::move(counter), std::move(summary));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type == Run::RT_Aggregate) continue;
      auto rate = run.counters.find(fCounter);
      if (rate == run.counters.end()) continue;
      std::vector<double>& rates = fRates[run.run_name.str()];
      const auto index = static_cast<size_t>(std::max<int64_t>(run.repetition_index, 0));
      if (rates.size() <= index) rates.resize(index + 1, 0.0);
      rates[index] = rate->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  bool ReportContext(const Context& context) override {
    const bool ok = ConsoleReporter::ReportContext(context);
    PrintLoad("start");
    return ok;
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    fSummary(*this);
    PrintLoad("end");
  }

  // The machine's load average, which other work on a shared machine raises: figures taken
  // under load are printed with it.
  static void PrintLoad(const char* when) {
    double one = -1, five = -1, fifteen = -1;
    if (FILE* file = fopen("/proc/loadavg", "r")) {
      if (fscanf(file, "%lf %lf %lf", &one, &five, &fifteen) != 3) one = five = fifteen = -1;
      fclose(file);
    }
    printf("load average at the %s of the run: %.2f %.2f %.2f (1, 5, 15 minutes) on %u processors\n", when, one,
           five, fifteen, std::thread::hardware_concurrency());
    fflush(stdout);
  }

  // The median rate of the first run whose name starts with prefix and holds part; 0 when
  // there is none.
  double Rate(const std::string& prefix, const std::string& part = {}) const {
    const std::vector<double>* rates = Find(prefix, part);
    return rates ? Median(*rates) : 0.0;
  }

  // The median over the repetitions of ours' rate divided by the peer's (above 1: ours is
  // faster); 0 when either is missing.
  double MedianRateRatio(const std::string& ours, const std::string& peer, const std::string& part = {}) const {
    return MedianPairRatio(ours, peer, part, false);
  }
  // The median over the repetitions of ours' time divided by the peer's (below 1: ours is
  // faster); 0 when either is missing.
  double MedianTimeRatio(const std::string& ours, const std::string& peer, const std::string& part = {}) const {
    return MedianPairRatio(ours, peer, part, true);
  }
  // Repetitions of the first run matching prefix and part.
  size_t Repetitions(const std::string& prefix, const std::string& part = {}) const {
    const std::vector<double>* rates = Find(prefix, part);
    return rates ? rates->size() : 0;
  }

 private:
  // The median of the per-repetition ratios of ours' rate to the peer's, or with time set,
  // of ours' time to the peer's (the peer's rate to ours').
  double MedianPairRatio(const std::string& ours, const std::string& peer, const std::string& part,
                         bool time) const {
    const std::vector<double>* a = Find(ours, part);
    const std::vector<double>* b = Find(peer, part);
    if (a == nullptr || b == nullptr) return 0.0;
    std::vector<double> ratios;
    for (size_t i = 0; i < a->size() && i < b->size(); ++i)
      if ((*a)[i] > 0 && (*b)[i] > 0) ratios.push_back(time ? (*b)[i] / (*a)[i] : (*a)[i] / (*b)[i]);
    return Median(ratios);
  }

  const std::vector<double>* Find(const std::string& prefix, const std::string& part) const {
    for (const auto& [name, rates] : fRates) {
      if (name.rfind(prefix, 0) == 0 && name.find(part) != std::string::npos) return &rates;
    }
    return nullptr;
  }
  // The middle value; for an even count the mean of the two middle ones. Zeros (missing
  // repetitions) are left out.
  static double Median(std::vector<double> values) {
    values.erase(std::remove(values.begin(), values.end(), 0.0), values.end());
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }

  std::string fCounter;
  Summary fSummary;
  std::map<std::string, std::vector<double>> fRates;  // by run name: the rate of each repetition
};
