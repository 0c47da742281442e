/*
 * Guards and launches the jobs that stream a model's answer, and answers the polls on them. A
 * start runs its checks while holding the settings lock, builds the message, and launches the
 * worker from inside the job table's add, so that a launch that fails also fails the add. A poll
 * looks up the same Job, locks its output and copies the text from the caller's offset on.
 */
#include "ai_jobs/jobs.h"

#include <memory>
#include <thread>

#include "ai/catalog.h"
#include "ai/credentials.h"
#include "ai/store.h"
#include "ai/stream.h"
#include "support/unicode.h"

namespace kimbet::ai::jobs {
namespace {

constexpr std::size_t kTextLimit = 1024 * 1024;
constexpr std::size_t kInstructionLimit = 32768;
constexpr std::size_t kMessageLimit = 2 * 1024 * 1024;
constexpr std::string_view kPlaceholder = "{selected_text}";

error::Error bad_input() {
  return messages::Message("backend.aiInput");
}

}  // namespace

Result<std::string> user_message(std::string_view instruction, std::string_view text) {
  // This path needs no size check for what start admits: at most 32,768 + 6 + 1,048,576 =
  // 1,081,350 bytes, under kMessageLimit.
  if (instruction.find(kPlaceholder) == std::string_view::npos) {
    std::string message;
    message.reserve(instruction.size() + text.size() + 6);
    message.append(instruction).append("\n\n---\n").append(text);
    return message;
  }
  std::string message;
  for (std::size_t at = 0;;) {
    const std::size_t found = instruction.find(kPlaceholder, at);
    // On the last round found is npos, and substr cuts the oversized count down to what is left,
    // so the tail is appended before the loop ends.
    message.append(instruction.substr(at, found - at));
    if (found == std::string_view::npos) break;
    message.append(text);
    // Checked at each replacement, because 32,768 bytes of instruction can hold 2,184
    // placeholders, which with a text of 1 MiB would build over 2 GiB.
    if (message.size() > kMessageLimit) return bad_input();
    at = found + kPlaceholder.size();
  }
  if (message.size() > kMessageLimit) return bad_input();
  return message;
}

Result<std::string> start(Engine& engine, std::string_view window, const Input& input) {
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
  KIMBET_TRY(config.ready(engine.ai_endpoints));
  KIMBET_TRY(catalog::current(engine.database).check_usable(config.provider, config.model));
  KIMBET_TRY(engine.coordinator.with(
      [&](const auto& coordinator) { return coordinator.check(input.id, window); }));
  const DocumentHandle document = KIMBET_TRY(engine.document(input.id));
  if (document->with([](const auto& open) { return open.revision; }) != input.revision)
    return error::Error::revision();
  if (input.text.empty() || input.text.size() > kTextLimit ||
      support::unicode::trim(input.instruction).empty() ||
      input.instruction.size() > kInstructionLimit)
    return bad_input();
  auto work = std::make_unique<Work>();
  work->user = KIMBET_TRY(user_message(input.instruction, input.text));

  auto job = std::make_shared<Job>(std::string(window));
  // The callback captures by reference and moves work, job and the settings away, so it has to run
  // before start returns and no more than once.
  return engine.ai_jobs.add(job, [&]() -> Status {
    // Read under the table's lock, which the keychain never holds up with an unlock prompt.
    work->secrets = KIMBET_TRY(config::secrets(settings, *engine.services.keychain));
    // config refers into settings, so the secrets must be read from settings before this move.
    work->config = std::move(config);
    work->endpoints = engine.ai_endpoints;
    try {
      std::thread(run_job, std::move(work), std::move(job)).detach();
    } catch (const std::system_error& failure) {
      return error::Error::from_io_error(failure.code());
    }
    return {};
  });
}

Result<Update> update(Engine& engine, std::string_view window, std::string_view id,
                      std::uint64_t offset) {
  const std::shared_ptr<Job> job = KIMBET_TRY(engine.ai_jobs.find(window, id));
  // Held until the reply is built, so that its state, text and error belong to the same moment.
  auto output = job->output.lock();
  const std::string& text = output->text;
  // For the text "é" (C3 A9), offset 1 lands on a continuation byte and is refused, while offset 2
  // equals the size and gives an empty delta.
  if (offset != 0 &&
      (offset > text.size() ||
       (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)))
    return messages::Message("backend.invalid").label("subject", "backend.editRange");
  return Update{output->state, text.substr(offset), text.size(), output->error};
}

}  // namespace kimbet::ai::jobs
