// A capture from its start to its end.

#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "screenshot/log.h"
#include "screenshot/shapes.h"
#include "screenshot_requests/requests.h"
#include "support/base64.h"

namespace kimbet::screenshot {
namespace {

// Eight bytes with no zero among them, so the view built from the literal covers the whole
// signature.
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// Indexed by the enum's value, so the names must stay in the order of Output.
std::string_view output_name(Output output) {
  constexpr std::string_view kNames[] = {"Clipboard", "File", "Insert"};
  return kNames[static_cast<std::size_t>(output)];
}

std::string_view requester_text(std::optional<std::string_view> requester) {
  return requester ? *requester : "the hotkey";
}

// The capture's window: the requester itself, or for an overlay and the shortcut the last
// focused document window.
std::string target_of(Engine& engine, std::optional<std::string_view> requester) {
  // An overlay such as "shot-0" is no document window and cannot receive a picture, so it falls
  // through to the focused one.
  if (requester && !requester->starts_with("shot-")) return std::string(*requester);
  return engine.coordinator.with([](const session::Coordinator& c) { return c.focused; });
}

// "(x, y) w×h scale s units u frame pw×ph n bytes" for each frame, joined with "; ".
std::string frames_text(const std::vector<Shot>& frames) {
  std::string out;
  for (const auto& [monitor, frame] : frames) {
    if (!out.empty()) out += "; ";
    out += fmt::format("({}, {}) {}×{} scale {} units {} frame {}×{} {} bytes", monitor.x,
                       monitor.y, monitor.width, monitor.height, monitor.scale, monitor.units,
                       frame.width, frame.height, frame.png.size());
  }
  return out;
}

// The steady clock keeps the measured time right when the system time is changed during a capture.
long long millis_since(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               since)
      .count();
}

messages::Message bad_picture() {
  return messages::Message("backend.invalid").label("subject", "backend.imageData");
}

// Checks the picture and sends it where `output` says (finish, without its log line).
Result<Outcome> send(Engine& engine, Output output, std::string_view text, std::string_view name) {
  // Checked on the text itself, before decoding allocates memory for it.
  if (text.size() > kMostPictureText)
    return messages::Message("backend.limit")
        .label("subject", "backend.imageData")
        .value("limit", "64 MiB");
  std::optional<std::string> png = support::base64_decode(text);
  // Only the signature is compared; the rest of the picture is not decoded here.
  if (!png || !png->starts_with(kPngSignature)) return bad_picture();
  // The target is copied out now because close() below takes the capture away, and the window
  // still has to be queued for and told after that.
  const std::optional<std::string> target =
      engine.shots.capture.with([](const std::optional<Capture>& on_screen) {
        return on_screen ? std::optional(on_screen->target) : std::nullopt;
      });
  if (!target) return bad_picture();
  Shots& shots = engine.shots;
  const std::shared_ptr<Host> host = shots.host();
  switch (output) {
    case Output::Clipboard:
      // A failed copy leaves the capture open, for the writer to try again.
      KIMBET_TRY(host->copy(*png));
      shots.close(true);
      return Outcome{.output = Output::Clipboard};
    case Output::File: {
      // The overlays go away before the save panel opens.
      shots.close(false);
      auto saved = host->save(*png, name);
      // The path is set even if the host answers without one, which is how the written outcome can
      // hold a null "path".
      if (saved) return Outcome{.output = Output::File, .path = std::move(*saved)};
      // The overlay is gone: the document window reports the failure.
      KIMBET_TRY(shots.queue(*target, std::move(saved).error()));
      // Told only after the failure is queued, so that a take() prompted by this call finds it.
      host->deliver(*target);
      return Outcome{.failed = true, .output = Output::File, .window = *target};
    }
    case Output::Insert:
      // Queued first, so that the window finds the picture when it is told; a picture
      // refused for the room the waiting ones take leaves the capture for another output.
      KIMBET_TRY(shots.queue(*target, Picture{std::move(*png)}));
      shots.close(false);
      host->deliver(*target);
      return Outcome{.output = Output::Insert, .window = *target};
  }
  // Reached only when `output` is none of the three cases above.
  return bad_picture();
}

}  // namespace

// Works in three steps: look for a capture under the lock, let the host take the pictures with no
// lock held, then store the result under the lock again. Two starts can therefore both pass the
// first step, and the later one to store wins.
Result<Summary> start(Engine& engine, std::optional<std::string_view> requester) {
  Shots& shots = engine.shots;
  const std::string_view from = requester_text(requester);
  {
    auto on_screen = shots.capture.lock();
    if (*on_screen) {
      // A second start never replaces the capture on screen.
      diagnostic(engine.data, fmt::format("start from {}: capture {} is already on screen", from,
                                          (*on_screen)->generation));
      return (*on_screen)->summary();
    }
  }
  const std::shared_ptr<Host> host = shots.host();
  Capture capture;
  capture.target = requester && requester->empty() ? std::string() : target_of(engine, requester);
  capture.permission = host->permission();
  // The number is taken before the host captures, so a failed capture uses it up: if start 3
  // fails, the next one is 4. Numbers may have gaps but do not repeat.
  capture.generation = shots.next_generation();
  const auto started = std::chrono::steady_clock::now();
  // With permission denied the capture is still stored, without frames or windows, so that
  // describe() can report the permission.
  if (capture.permission == Permission::Granted) {
    auto captured = host->capture();
    if (!captured) {
      diagnostic(engine.data,
                 fmt::format("start {} from {}: capture failed after {} ms: {}", capture.generation,
                             from, millis_since(started), captured.error().display()));
      return std::move(captured).error();
    }
    capture.frames = std::move(captured->frames);
    capture.windows = std::move(captured->windows);
  }
  diagnostic(
      engine.data,
      fmt::format("start {} from {}: origin {}, permission {}, {} monitor(s) [{}], {} "
                  "window(s), captured in {} ms",
                  capture.generation, from, capture.target, permission_name(capture.permission),
                  capture.frames.size(), frames_text(capture.frames), capture.windows.size(),
                  millis_since(started)));
  // Both are taken out before the capture is moved into the shared state, since `capture` must not
  // be read after that.
  const Summary summary = capture.summary();
  const std::uint64_t generation = capture.generation;
  {
    // A capture that another start stored meanwhile gives way to this one.
    auto on_screen = shots.capture.lock();
    *on_screen = std::move(capture);
  }
  // The capture has to be stored before the overlays are prepared, because describe() and
  // Shots::frame look it up there and would otherwise answer none. That is also why a failure here
  // has to take it out again.
  if (const Status prepared = host->prepare(summary.monitors, generation); !prepared) {
    diagnostic(engine.data, fmt::format("start {}: preparing the overlays failed: {}", generation,
                                        prepared.error().display()));
    // Only this start's capture: one that replaced it meanwhile has overlays of its own.
    auto on_screen = shots.capture.lock();
    if (*on_screen && (*on_screen)->generation == generation) on_screen->reset();
    return prepared.error();
  }
  diagnostic(engine.data, fmt::format("start {}: overlays prepared and told", generation));
  return summary;
}

// Answers in stages: none without a capture, a description with only generation, permission and
// insert for a monitor the capture lacks, and the full one otherwise.
std::optional<Description> describe(Engine& engine, std::uint64_t monitor) {
  auto on_screen = engine.shots.capture.lock();
  if (!*on_screen) {
    diagnostic(engine.data, fmt::format("describe monitor {}: no capture under way", monitor));
    return std::nullopt;
  }
  // A reference into the locked state, so the capture lock stays held to the end of the function.
  // The coordinator's lock is taken inside it, which is the permitted order.
  const Capture& capture = **on_screen;
  Description out;
  out.generation = capture.generation;
  out.permission = capture.permission;
  // Inserting is offered only if the coordinator knows documents for the capture's target window.
  out.insert = !engine.coordinator
                    .with([&](const session::Coordinator& coordinator) {
                      return coordinator.documents(capture.target);
                    })
                    .empty();
  // With permission denied there are no frames, so every monitor ends here.
  if (monitor >= capture.frames.size()) {
    diagnostic(engine.data,
               fmt::format("describe monitor {}: not in capture {} (permission {}, {} monitor(s))",
                           monitor, capture.generation, permission_name(capture.permission),
                           capture.frames.size()));
    return out;
  }
  const Shot& shot = capture.frames[monitor];
  const auto& [display, frame] = shot;
  diagnostic(engine.data,
             fmt::format("describe monitor {}: found in capture {}, frame {}×{}, insert {}",
                         monitor, capture.generation, frame.width, frame.height, out.insert));
  out.frame = frame_name(capture.generation, monitor);
  // The sizes are divided by the monitor's units while the pixel sizes below stay those of the
  // picture: a width of 2880 at 2 units is described as 1440.
  out.width = display.width / display.units;
  out.height = display.height / display.units;
  out.scale = display.scale;
  out.pixel_width = frame.width;
  out.pixel_height = frame.height;
  out.windows = local_windows(shot, capture.windows, ::getpid());
  return out;
}

void shown(Engine& engine, std::uint64_t monitor) {
  // The answer is copied out first, so that reveal() runs without the capture lock.
  const bool on_screen = engine.shots.capture.with(
      [](const std::optional<Capture>& capture) { return capture.has_value(); });
  diagnostic(engine.data,
             fmt::format("shown monitor {}: capture under way {}", monitor, on_screen));
  if (on_screen) engine.shots.host()->reveal(monitor);
}

// Wraps send() so that each of its many ways out is logged in one place. The size logged is that
// of the base64 text, not of the decoded picture.
Result<Outcome> finish(Engine& engine, Output output, std::string_view png, std::string_view name) {
  auto outcome = send(engine, output, png, name);
  if (outcome)
    diagnostic(engine.data,
               fmt::format("finish {}: {} base64 bytes, {}", output_name(output), png.size(),
                           json::write(kOutcomeShape, *outcome, json::Form::Request)));
  else
    diagnostic(engine.data,
               fmt::format("finish {}: {} base64 bytes, failed: {}", output_name(output),
                           png.size(), outcome.error().display()));
  return outcome;
}

void cancel(Engine& engine) {
  diagnostic(engine.data, "cancel");
  engine.shots.close(true);
}

Taken take(Engine& engine, std::string_view window) {
  Taken out;
  // The deliveries have already left the queue and its byte count. Pictures wait as raw PNG and
  // become base64 only here, which keeps the waiting ones smaller.
  for (Delivery& delivery : engine.shots.take(window)) {
    if (auto* picture = std::get_if<Picture>(&delivery))
      out.pictures.push_back(support::base64_encode(picture->png));
    else
      out.failures.push_back(std::get<error::Error>(std::move(delivery)));
  }
  return out;
}

Result<std::optional<Summary>> toggle(Engine& engine) {
  // The lock must be released before cancel(), because close() takes it again.
  const bool on_screen = engine.shots.capture.with(
      [](const std::optional<Capture>& capture) { return capture.has_value(); });
  if (on_screen) {
    diagnostic(engine.data, "toggle: a capture is on screen, closing it");
    cancel(engine);
    return std::optional<Summary>();
  }
  diagnostic(engine.data, "toggle: starting a capture");
  // start() looks for a capture again under its own lock, so one that appeared since the test
  // above is answered rather than replaced.
  return std::optional<Summary>(KIMBET_TRY(start(engine, std::nullopt)));
}

}  // namespace kimbet::screenshot
