#include "conversion_jobs/jobs.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "assets/destinations.h"
#include "assets/store.h"
#include "conversion/export/routes.h"
#include "conversion/import/routes.h"
#include "conversion/jobs/output.h"
#include "document/edit.h"
#include "filesystem/read.h"

namespace kimbet::conversion_jobs {
namespace {

using conversion::jobs::Input;
using conversion::jobs::Job;
using conversion::jobs::Progress;

constexpr std::size_t kTextLimit = 10'485'760;

error::Error over_limit(std::string_view subject) {
  return messages::Message("backend.limit")
      .label("subject", std::string(subject))
      .value("limit", "10 MiB");
}

// The workers of the whole process that have not ended, which the quit waits for.
class Workers {
 public:
  void begin() {
    const std::lock_guard hold(lock_);
    ++running_;
  }
  void end() {
    {
      const std::lock_guard hold(lock_);
      --running_;
    }
    ended_.notify_all();
  }
  bool wait(std::chrono::milliseconds wait) {
    std::unique_lock hold(lock_);
    return ended_.wait_for(hold, wait, [this] { return running_ == 0; });
  }

 private:
  std::mutex lock_;
  std::condition_variable ended_;
  std::size_t running_ = 0;
};

// Never destroyed: a quit that saw the count reach zero may end the process while the last
// worker is still notifying.
Workers& workers() {
  static Workers& all = *new Workers;
  return all;
}

// The table answers an unknown id in its own words; conversion jobs answer in theirs.
template <class T>
Result<T> known(Result<T> found) {
  if (!found.ok()) return messages::Message("ui.importMissing");
  return found;
}

Status known(Status done) {
  if (!done.ok()) return messages::Message("ui.importMissing");
  return done;
}

// What the worker works on: the request and, for an export, the document as it was.
struct Work {
  std::shared_ptr<Engine> engine;
  std::shared_ptr<Job> job;
  Input input;
  std::optional<document::Document> snapshot;
};

Status run(const Work& work, std::vector<messages::Message>& warnings) {
  if (const auto* exported = std::get_if<Input::Export>(&work.input.value))
    return conversion::export_routes::run(*work.engine, *work.job, *exported, *work.snapshot,
                                          warnings);
  return conversion::import_routes::run(*work.job, std::get<Input::Import>(work.input.value),
                                        warnings);
}

// The bytes a job works from: an export's text, an import's file as far as an import reads.
std::uint64_t input_bytes(const Work& work) {
  if (work.snapshot) return work.snapshot->text.bytes();
  constexpr std::uint64_t kLargestImport = 52'428'800;
  std::error_code failed;
  const std::uintmax_t size =
      std::filesystem::file_size(std::get<Input::Import>(work.input.value).path, failed);
  return failed ? 0 : std::min<std::uint64_t>(size, kLargestImport);
}

void work_on(Work work) {
  std::vector<messages::Message> warnings;
  support::Budget& memory = work.engine->conversion_memory;
  const std::uint64_t share = memory_estimate(input_bytes(work));
  Status outcome = messages::Message("backend.cancelled");
  if (memory.take(share, work.job->stopping())) {
    outcome = run(work, warnings);
    memory.give(share);
  }
  work.job->finish(std::move(outcome), std::move(warnings));
  // The engine goes before the count does, so that a quit that saw the count reach zero
  // finds no worker still holding it.
  work = Work{};
  workers().end();
}

// The document as the export must see it, or why it may not run.
Result<document::Document> snapshot(Engine& engine, std::string_view window,
                                    const Input::Export& options) {
  KIMBET_TRY(engine.coordinator.with(
      [&](const auto& coordinator) { return coordinator.check(options.id, window); }));
  const DocumentHandle handle = KIMBET_TRY(engine.document(options.id));
  document::Document copy = handle->with([](const document::Document& open) { return open; });
  if (copy.revision != options.revision) return error::Error::revision();
  if (copy.text.bytes() > kTextLimit) return over_limit("ui.exportCurrent");
  return copy;
}

// The Markdown with every link that is a placeholder of the job's pictures replaced by the
// link, in angle brackets, of that picture stored among the assets of `made` (each picture
// once, however often it is linked). Links of no picture of the job stay as written. The
// job's pictures are looked up one at a time, so that no other lock is taken under theirs.
Result<std::string> with_stored_pictures(Engine& engine, Job& job, const document::Document& made,
                                         std::string_view markdown) {
  const assets::Destinations found = KIMBET_TRY(assets::destinations(markdown));
  std::map<std::string, std::string, std::less<>> stored;  // placeholder -> asset link
  std::vector<std::pair<assets::Range, std::string>> replacements;
  for (const auto& [range, link] : found) {
    auto asset = stored.find(link);
    if (asset == stored.end()) {
      const std::optional<std::string> url =
          job.images.with([&](const auto& images) -> std::optional<std::string> {
            const auto picture = images.find(link);
            if (picture == images.end()) return std::nullopt;
            return picture->second;
          });
      if (!url) continue;
      const std::string bytes = KIMBET_TRY(conversion::jobs::data_url_bytes(*url));
      const auto format = filesystem::picture_format(bytes);
      const std::string name = "import." + std::string(format ? format->extension : "png");
      const assets::ImageAsset kept = KIMBET_TRY(
          assets::store(assets::untitled_folder(engine.data, made.id), name, bytes, false));
      asset = stored.emplace(link, kept.src).first;
    }
    replacements.emplace_back(range, "<" + asset->second + ">");
  }
  std::string text(markdown);
  for (auto replacement = replacements.rbegin(); replacement != replacements.rend(); ++replacement)
    text.replace(replacement->first.start, replacement->first.end - replacement->first.start,
                 replacement->second);
  return text;
}

}  // namespace

std::uint64_t memory_estimate(std::uint64_t input_bytes) {
  constexpr std::uint64_t kEveryJob = std::uint64_t{16} << 20;
  constexpr std::uint64_t kPerInputByte = 16;
  return kEveryJob + kPerInputByte * input_bytes;
}

Result<std::string> start(const std::shared_ptr<Engine>& engine, std::string_view window,
                          Input input) {
  auto job = std::make_shared<Job>(std::string(window));
  return engine->conversion_jobs.add(job, [&]() -> Status {
    Work work{engine, job, std::move(input), std::nullopt};
    if (const auto* exported = std::get_if<Input::Export>(&work.input.value))
      work.snapshot = KIMBET_TRY(snapshot(*engine, window, *exported));
    workers().begin();
    try {
      std::thread(work_on, std::move(work)).detach();
    } catch (const std::system_error& failure) {
      workers().end();
      return error::Error::from_io_error(failure.code());
    }
    return {};
  });
}

Result<Progress> progress(Engine& engine, std::string_view window, std::string_view id) {
  const std::shared_ptr<Job> job = KIMBET_TRY(known(engine.conversion_jobs.find(window, id)));
  return job->progress.with([](const Progress& now) { return now; });
}

Status cancel(Engine& engine, std::string_view window, std::string_view id) {
  return known(engine.conversion_jobs.cancel(window, id));
}

Status release(Engine& engine, std::string_view window, std::string_view id) {
  return known(engine.conversion_jobs.release(window, id));
}

Status open(Engine& engine, std::string_view window, std::string_view id) {
  const std::shared_ptr<Job> job = KIMBET_TRY(known(engine.conversion_jobs.find(window, id)));
  const std::optional<std::filesystem::path> written =
      job->progress.with([](const Progress& now) -> std::optional<std::filesystem::path> {
        if (now.state != conversion::jobs::State::Done) return std::nullopt;
        return now.path;
      });
  const bool preview = job->preview.with([](const auto& folder) { return folder.has_value(); });
  if (!written || preview) return messages::Message("backend.taskIncomplete");
  return engine.services.opener->open_file(*written);
}

void close_window(Engine& engine, std::string_view window) {
  engine.conversion_jobs.release_window(window);
}

Result<document::DocumentInfo> accept(Engine& engine, std::string_view window, std::string_view id,
                                      std::string_view markdown) {
  const std::shared_ptr<Job> job = KIMBET_TRY(known(engine.conversion_jobs.find(window, id)));
  const bool finished = job->progress.with([](const Progress& now) {
    return now.state == conversion::jobs::State::Done && now.markdown.has_value();
  });
  if (!finished) return messages::Message("backend.taskIncomplete");
  if (markdown.size() > kTextLimit) return over_limit("ui.importNew");
  document::Document made = KIMBET_TRY(document::Document::create(std::nullopt));
  std::string text = KIMBET_TRY(with_stored_pictures(engine, *job, made, markdown));
  // One edit, so the new document is dirty and its text kept for crash recovery.
  KIMBET_TRY(document::apply(made, engine.database, 0, {{0, 0, std::move(text)}}));
  KIMBET_TRY(engine.coordinator.with(
      [&](auto& coordinator) { return coordinator.claim(made.id, window, std::nullopt); }));
  const DocumentHandle handle = engine.documents.admit(std::move(made));
  // The job may have gone with its window meanwhile; the document stays made either way.
  (void)engine.conversion_jobs.release(window, id);
  return handle->with([](document::Document& open) { return open.info(); });
}

void cancel_all(Engine& engine) {
  engine.conversion_jobs.cancel_all();
  engine.services.pdf->cancel();
  engine.services.capture->get()->cancel();
}

bool stop_all(Engine& engine, std::chrono::milliseconds wait,
              const std::function<void()>& between) {
  // A worker that was between its last stage change and a call to a backend when the first
  // cancel came starts that call afterwards: the backends are asked again while waiting.
  constexpr std::chrono::milliseconds kRecheck{100};
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    cancel_all(engine);
    between();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds::zero()) return workers().wait({});
    if (workers().wait(std::min(left, kRecheck))) return true;
  }
}

}  // namespace kimbet::conversion_jobs
