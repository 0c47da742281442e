#pragma once
// What the benchmark programs share: a check that ends the program, a scratch folder, a
// command run with its output thrown away, the Markdown corpus, and a console reporter that keeps
// the figures of every run so that a program can print ratios after the table.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "support/utf8.h"

namespace kimbet::bench {

// Ends the program with "{what} failed" when `ok` is false.
inline void check(bool ok, std::string_view what) {
  if (ok) return;
  std::cerr << what << " failed\n";
  std::abort();
}

// A new folder under the system's temporary folder, removed with all in it at the end.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kimbet-bench-XXXXXX").string();
    check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The least a durable replace of `target` does: write `temporary` in the same folder,
// flush it, rename it over the target and flush the folder. The floor of the core's writes.
inline void bare_durable_write(const std::filesystem::path& temporary,
                               const std::filesystem::path& target, std::string_view bytes) {
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  check(fd >= 0, "open");
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t wrote = ::write(fd, bytes.data() + at, bytes.size() - at);
    check(wrote > 0, "write");
    at += static_cast<std::size_t>(wrote);
  }
  ::fsync(fd);
  ::close(fd);
  ::rename(temporary.c_str(), target.c_str());
  const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::fsync(dir);
  ::close(dir);
}

// Runs `command` (its program looked up in PATH) with its standard output thrown away.
// Answers its exit status, or -1 when it did not exit normally.
inline int run_quietly(std::initializer_list<const char*> command) {
  std::vector<char*> arguments;
  for (const char* argument : command) arguments.push_back(const_cast<char*>(argument));
  arguments.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    ::execvp(arguments[0], arguments.data());
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The console table as usual. Besides, it keeps each run's real time per iteration and its
// counters (the means when repeated), named by the run's function and arguments:
// "compare/1", "BM_Edit/MiB:1/changes:1", "BM_Road/threads:4", "BM_RawCommit" (no
// "/real_time" or "/iterations:200").
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double seconds = 0;  // real time per iteration
    std::map<std::string, double> counters;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool kept = run.run_type == Run::RT_Iteration || run.aggregate_name == "mean";
      if (!kept || run.error_occurred || run.iterations <= 0) continue;
      const std::string& args = run.run_name.args;
      const std::string& threads = run.run_name.threads;  // "threads:4" when several
      Figures& figures = runs_[run.run_name.function_name + (args.empty() ? "" : "/" + args) +
                               (threads.empty() ? "" : "/" + threads)];
      figures.seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      for (const auto& [name, counter] : run.counters) figures.counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  const std::map<std::string, Figures>& runs() const { return runs_; }
  // The figures of the run so named, or null.
  const Figures* find(const std::string& name) const {
    const auto found = runs_.find(name);
    return found == runs_.end() ? nullptr : &found->second;
  }

  // Prints `line` (fmt syntax) with one argument: the time of the run `ours` over the time of
  // the run `theirs`. Prints nothing when either did not run.
  void print_ratio(const std::string& ours, const std::string& theirs,
                   std::string_view line) const {
    const Figures* a = find(ours);
    const Figures* b = find(theirs);
    if (a == nullptr || b == nullptr || b->seconds <= 0) return;
    std::cout << fmt::format(fmt::runtime(line), a->seconds / b->seconds) << '\n';
  }
  // "{ours} / {theirs}: {ratio:.2f}".
  void print_ratio(const std::string& ours, const std::string& theirs) const {
    print_ratio(ours, theirs, fmt::format("{} / {}: {{:.2f}}", ours, theirs));
  }

 private:
  std::map<std::string, Figures> runs_;
};

// One round per iteration of `state`: `a()` and `b()`, each answering a time or a rate,
// the first of them swapping every round, since the device's flush times drift on a shared
// machine. Answers each side's figures, round by round.
template <class A, class B>
std::pair<std::vector<double>, std::vector<double>> alternate(benchmark::State& state, A&& a,
                                                              B&& b) {
  std::vector<double> as, bs;
  for (auto _ : state) {
    if (as.size() % 2 == 0) {
      as.push_back(a());
      bs.push_back(b());
    } else {
      bs.push_back(b());
      as.push_back(a());
    }
  }
  return {as, bs};
}

inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The values' p-th percentile (p from 0 to 1), the nearest rank below.
inline double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

// Counters `{name}` (the median of `values`), `{name}_min` and `{name}_max`.
inline void spread(benchmark::State& state, const std::string& name,
                   const std::vector<double>& values) {
  state.counters[name] = median(values);
  state.counters[name + "_min"] = *std::min_element(values.begin(), values.end());
  state.counters[name + "_max"] = *std::max_element(values.begin(), values.end());
}

// The whole of a benchmark program's main: runs the benchmarks that the command line
// selects, printing the table, then calls `summary(reporter)`.
template <class Summary>
int run(int argc, char** argv, Summary&& summary) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  summary(static_cast<const RatioReporter&>(reporter));
  benchmark::Shutdown();
  return 0;
}

}  // namespace kimbet::bench
