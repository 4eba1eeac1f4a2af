#pragma once
// Google Benchmark's console output, plus the rate counter of every run collected by run
// name so that a program can print its "ours / peer" summary when the runs are done.
// With repetitions, the median of the repetitions stands for the run.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class RateReporter : public benchmark::ConsoleReporter {
 public:
  using Summary = std::function<void(const RateReporter&)>;

  RateReporter(std::string counter, Summary summary) : fCounter(std::move(counter)), fSummary(std::move(summary)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      auto rate = run.counters.find(fCounter);
      if (rate == run.counters.end()) continue;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") fMedians[run.run_name.str()] = rate->second.value;
      } else {
        fRates[run.run_name.str()] = rate->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    fSummary(*this);
  }

  // The rate of the first run whose name starts with prefix and holds part (medians first);
  // 0 when there is none.
  double Rate(const std::string& prefix, const std::string& part = {}) const {
    for (const auto* rates : {&fMedians, &fRates}) {
      for (const auto& [name, value] : *rates) {
        if (name.rfind(prefix, 0) == 0 && name.find(part) != std::string::npos) return value;
      }
    }
    return 0.0;
  }
  bool HasMedians() const { return !fMedians.empty(); }

 private:
  std::string fCounter;
  Summary fSummary;
  std::map<std::string, double> fRates;    // by run name: the last run
  std::map<std::string, double> fMedians;  // by run name: the median of the repetitions
};
