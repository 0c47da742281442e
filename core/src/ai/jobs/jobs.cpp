/*
 * Starts AI jobs on detached threads and lets the window that started each one poll, cancel or
 * release it. `start` checks the settings, the document and the input, then enters a job in the
 * engine's table and hands the worker its own copy of everything it needs. The worker and the
 * table share the job: `update` reads the growing answer from it, and cancelling only raises its
 * signal. An entry stays in the table after its job ends, until `release` or `release_window`
 * removes it.
 */
#include "ai/jobs/jobs.h"

#include <thread>

#include "ai/catalog.h"
#include "ai/credentials.h"
#include "ai/store.h"
#include "ai/stream.h"
#include "support/unicode.h"
#include "support/uuid.h"

namespace kimbet::ai::jobs {
namespace {

constexpr std::size_t kTextLimit = 1024 * 1024;
constexpr std::size_t kInstructionLimit = 32768;
constexpr std::size_t kMessageLimit = 2 * 1024 * 1024;
constexpr std::size_t kTableLimit = 20;
constexpr std::string_view kPlaceholder = "{selected_text}";

error::Error bad_input() {
  return messages::Message("backend.aiInput");
}

}  // namespace

Result<std::string> user_message(std::string_view instruction, std::string_view text) {
  if (instruction.find(kPlaceholder) == std::string_view::npos) {
    std::string message;
    // The 6 is the length of the separator: two line feeds, three hyphens and a line feed.
    message.reserve(instruction.size() + text.size() + 6);
    message.append(instruction).append("\n\n---\n").append(text);
    return message;
  }
  std::string message;
  // Only the instruction is searched, so a placeholder inside the selected text stays as it is.
  // When no more are found, `substr` cuts the oversized count down to the rest.
  for (std::size_t at = 0;;) {
    const std::size_t found = instruction.find(kPlaceholder, at);
    message.append(instruction.substr(at, found - at));
    if (found == std::string_view::npos) break;
    message.append(text);
    // Checked in every round because the text can repeat many times: an instruction of 32,768
    // bytes has room for 2,184 placeholders. With a text of 1 MiB, two placeholders alone give
    // exactly 2 MiB and pass; a third is refused.
    if (message.size() > kMessageLimit) return bad_input();
    at = found + kPlaceholder.size();
  }
  if (message.size() > kMessageLimit) return bad_input();
  return message;
}

Result<std::string> start(Engine& engine, std::string_view window, const Input& input) {
  // Held until `start` returns, so the settings checked and the secrets read belong together for
  // everyone who changes them under this lock.
  std::lock_guard settings_lock(engine.ai_settings_lock);
  // The job's own model replaces the stored one in this copy only: nothing is written back.
  config::Stored settings = KIMBET_TRY(store::ai_settings(engine.database));
  config::Config& config = settings.config;
  if (!config.enabled) return messages::Message("backend.aiDisabled");
  if (input.model) {
    KIMBET_TRY(input.model->validate());
    config.provider = input.model->provider;
    config.model = input.model->model;
  }
  // Comes after the override, so the provider and model checked are those the job will use.
  KIMBET_TRY(config.ready(engine.ai_endpoints));
  KIMBET_TRY(catalog::current(engine.database).check_usable(config.provider, config.model));
  KIMBET_TRY(engine.coordinator.with(
      [&](const auto& coordinator) { return coordinator.check(input.id, window); }));
  const DocumentHandle document = KIMBET_TRY(engine.document(input.id));
  // The text was taken at the given revision; an edit since then makes it stale and the job is
  // refused.
  if (document->with([](const auto& open) { return open.revision; }) != input.revision)
    return error::Error::revision();
  // The text may be all white space, but the instruction may not.
  if (input.text.empty() || input.text.size() > kTextLimit ||
      support::unicode::trim(input.instruction).empty() ||
      input.instruction.size() > kInstructionLimit)
    return bad_input();
  auto work = std::make_unique<Work>();
  work->user = KIMBET_TRY(user_message(input.instruction, input.text));

  // Stays locked until the job is entered, so two simultaneous starts cannot both pass the checks
  // below.
  auto table = engine.ai_jobs.lock();
  // Finished jobs count too until they are released, while the check per window looks at running
  // ones only.
  if (table->size() >= kTableLimit) return messages::Message("backend.taskBusy");
  for (const auto& [id, job] : *table)
    if (job->window == window &&
        job->output.with([](const auto& output) { return output.state; }) == JobState::Running)
      return messages::Message("backend.taskBusy");
  // Read under the table's lock, which the keychain never holds up with an unlock prompt.
  work->secrets = KIMBET_TRY(config::secrets(settings, *engine.services.keychain));
  // Must follow the reading of the secrets, which needs the provider in `settings.config`.
  work->config = std::move(config);
  work->endpoints = engine.ai_endpoints;

  auto job = std::make_shared<Job>(std::string(window));
  std::string id = support::uuid_v4();
  // Entered before the thread starts and taken out again if it cannot; the lock keeps others from
  // seeing the entry in between.
  table->insert_or_assign(id, job);
  try {
    std::thread(run_job, std::move(work), std::move(job)).detach();
  } catch (const std::system_error& failure) {
    table->erase(id);
    return error::Error::from_io_error(failure.code());
  }
  return id;
}

Result<std::shared_ptr<Job>> find_job(Engine& engine, std::string_view window,
                                      std::string_view id) {
  auto table = engine.ai_jobs.lock();
  const auto found = table->find(std::string(id));
  // A job of another window is answered just like one that does not exist.
  if (found == table->end() || found->second->window != window)
    return messages::Message("backend.taskMissing");
  return found->second;
}

Result<Update> update(Engine& engine, std::string_view window, std::string_view id,
                      std::uint64_t offset) {
  const std::shared_ptr<Job> job = KIMBET_TRY(find_job(engine, window, id));
  auto output = job->output.lock();
  const std::string& text = output->text;
  // An offset must fall at the start of a character or at the end. For the bytes C3 A9 21, offset
  // 1 is refused as a continuation byte, 2 gives the last byte and 3 an empty piece.
  if (offset != 0 &&
      (offset > text.size() ||
       (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)))
    return messages::Message("backend.invalid").label("subject", "backend.editRange");
  // Copied under the output's lock, so state, piece, size and error belong to the same moment.
  return Update{output->state, text.substr(offset), text.size(), output->error};
}

Status cancel(Engine& engine, std::string_view window, std::string_view id) {
  KIMBET_TRY(find_job(engine, window, id))->cancel();
  return {};
}

Status release(Engine& engine, std::string_view window, std::string_view id) {
  // The signal is raised before the entry goes, since nobody could find the job to cancel it
  // afterwards. The worker's own share keeps the job alive until it ends.
  KIMBET_TRY(find_job(engine, window, id))->cancel();
  engine.ai_jobs.with([&](auto& table) { table.erase(std::string(id)); });
  return {};
}

void release_window(Engine& engine, std::string_view window) {
  auto table = engine.ai_jobs.lock();
  std::erase_if(*table, [window](const auto& entry) {
    if (entry.second->window != window) return false;
    entry.second->cancel();
    return true;
  });
}

// Raises the signals without waiting for the workers, and leaves the entries in the table.
void cancel_all(Engine& engine) {
  const auto table = engine.ai_jobs.lock();
  for (const auto& [id, job] : *table) job->cancel();
}

}  // namespace kimbet::ai::jobs
