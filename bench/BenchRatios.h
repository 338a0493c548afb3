// A benchmark main that, after the usual table, prints each measured value next
// to its floor and their ratio, so that the ratios come from one run. Run with
// --benchmark_repetitions=N, a ratio is of the medians of the N runs of each:
// a shared machine's slow moments then weigh on neither side.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bench {

struct Ratio {
  std::string label;
  std::string value;  // benchmark names
  std::string floor;
  std::string counter;  // empty: the real time per iteration; else this counter of each
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      // Of the aggregates of repeated runs, the median stands for the benchmark.
      if (aggregate && run.aggregate_name != "median") continue;
      std::string name = run.run_name.str();
      name = name.substr(0, name.find("/iterations:"));
      if (!aggregate && medians_.count(name)) continue;
      if (aggregate) medians_.insert(name);
      times_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
      for (const auto& [key, counter] : run.counters) counters_[name + "/" + key] = counter.value;
      // The CPU time per iteration, in microseconds, as the counter "cpu".
      counters_[name + "/cpu"] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Real times in microseconds.
  void Print(const std::vector<Ratio>& ratios) const {
    std::printf("\n%-48s %14s %14s %8s\n", "ratio", "value", "floor", "ratio");
    for (const Ratio& r : ratios) {
      const auto& table = r.counter.empty() ? times_ : counters_;
      const std::string suffix = r.counter.empty() ? "" : "/" + r.counter;
      auto v = table.find(r.value + suffix), f = table.find(r.floor + suffix);
      if (v == table.end() || f == table.end() || f->second == 0) {
        std::printf("%-48s %14s\n", r.label.c_str(), "(not run)");
        continue;
      }
      const char* unit = r.counter.empty() ? "us" : "";
      std::printf("%-48s %12.1f%s %12.1f%s %7.2fx\n", r.label.c_str(), v->second, unit, f->second, unit,
                  v->second / f->second);
    }
  }

  // A counter printed on its own, with a bound it should stay within.
  void PrintValue(const std::string& label, const std::string& name, const std::string& counter,
                  double bound) const {
    const auto& table = counter.empty() ? times_ : counters_;
    auto v = table.find(counter.empty() ? name : name + "/" + counter);
    if (v == table.end()) return;
    std::printf("%-48s %12.1f   (bound %.1f)\n", label.c_str(), v->second, bound);
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, double> counters_;
  std::set<std::string> medians_;  // benchmarks whose figures are medians of repetitions
};

}  // namespace bench
