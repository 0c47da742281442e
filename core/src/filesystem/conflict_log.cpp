/*
 * Turns a refused save into one line of text, sends it to the diagnostics and, if there is a log,
 * to the log file, then hands the caller a Conflict error. The log grows by plain appends until it
 * passes a size limit; the next append then rewrites it with only its newest lines. Writing is
 * best effort, so the caller gets the same error whether or not the line was stored.
 */
#include "filesystem/conflict_log.h"

#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include <fmt/core.h>

#include "filesystem/write.h"
#include "support/diagnostics.h"
#include "support/utf8.h"

namespace kimbet::filesystem {
namespace {

// Exactly 65,536 bytes still takes a plain append. The limit counts bytes but the cut counts
// lines, so 199 lines of 400 bytes (79,600) stay above it and the next append cuts again.
constexpr std::uintmax_t kCutThreshold = 65'536;
constexpr std::size_t kLinesKept = 199;

// The log's last kLinesKept lines, each followed by LF; an unreadable or non-UTF-8 log
// counts as empty.
std::string last_lines(const std::filesystem::path& log) {
  std::ifstream in(log, std::ios::binary);
  std::ostringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  if (!in || !support::utf8::valid(text)) return {};
  std::vector<std::string_view> lines;
  for (std::string_view rest = text; !rest.empty();) {
    const auto lf = rest.find('\n');
    // Without an LF, substr takes the whole rest, so an unfinished last line is kept too. The
    // views point into text, which must outlive them.
    lines.push_back(rest.substr(0, lf));
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
  }
  std::string kept;
  // With 250 lines the copy starts at index 51 and keeps 199; the new line makes 200.
  for (std::size_t i = lines.size() > kLinesKept ? lines.size() - kLinesKept : 0; i < lines.size();
       ++i) {
    kept += lines[i];
    kept += '\n';
  }
  return kept;
}

}  // namespace

void ConflictLog::append(std::string_view text) {
  const std::filesystem::path& log = path_;
  // Held from the size check to the write, so no line appended through this object can fall
  // between reading the old lines and replacing the file.
  const std::lock_guard hold(lock_);
  std::string line = timestamp(std::chrono::system_clock::now()) + " " + std::string(text);
  // One entry must stay one line, because last_lines counts entries by their LF.
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  line += '\n';
  struct stat status {};
  if (::stat(log.c_str(), &status) == 0 &&
      static_cast<std::uintmax_t>(status.st_size) > kCutThreshold) {
    // Replaced through a temporary file like every other file, never truncated in place.
    (void)atomic_write(log, last_lines(log) + line, false);
    return;
  }
  std::ofstream out(log, std::ios::binary | std::ios::app);
  out << line;
}

std::string timestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto since = std::max(time.time_since_epoch(), system_clock::duration::zero());
  const sys_days day = floor<days>(sys_time<system_clock::duration>(since));
  const year_month_day date(day);
  // Each unit is cut from what the larger ones left: 90,061,005 ms is day 1 plus 3,661,005 ms,
  // giving 1970-01-02T01:01:01.005Z.
  const auto of_day = since - day.time_since_epoch();
  const auto h = duration_cast<hours>(of_day);
  const auto m = duration_cast<minutes>(of_day - h);
  const auto s = duration_cast<seconds>(of_day - h - m);
  const auto ms = duration_cast<milliseconds>(of_day - h - m - s);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     h.count(), m.count(), s.count(), ms.count());
}

error::Error report_conflict(ConflictLog* log, std::string_view step,
                             const std::filesystem::path& path,
                             const std::optional<Stamp>& expected,
                             const std::optional<Stamp>& found, std::string_view reason) {
  const auto text = [](const std::optional<Stamp>& stamp) {
    return stamp ? stamp->text() : "none";
  };
  const std::string line =
      fmt::format("Save conflict {} for {}: expected {}, found {}; {}", step,
                  support::utf8::path_text(path), text(expected), text(found), reason);
  support::diagnose(line);
  if (log) log->append(line);
  return error::Error::conflict();
}

}  // namespace kimbet::filesystem
