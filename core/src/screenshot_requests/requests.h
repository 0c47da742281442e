#pragma once
// The screenshot flow over the Engine's service (engine.shots): a capture from its start
// to its end, and the global capture shortcut. Every step writes its line to the
// diagnostic log in the engine's data folder (screenshot/log.h); a line that cannot be
// written never fails a step.
//
// Window labels: document windows are "main" or "window-..."; the overlay of monitor n is
// "shot-{n}".

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/engine.h"
#include "error/result.h"
#include "screenshot/capture.h"

namespace kimbet::screenshot {

// The largest picture text "screenshotFinish" takes: 64 MiB of base64.
inline constexpr std::size_t kMostPictureText = std::size_t{64} << 20;

// Starts a capture for `requester` (a window label; none for the shortcut) and answers its
// summary. A capture already on screen is answered instead and nothing starts. The capture
// belongs to the requester, or for an overlay and the shortcut to the last focused
// document window. Each start that finds none on screen takes the next number; with
// permission denied the capture has no displays. Fails with the host's error when the
// pictures or the overlays fail, leaving no capture.
Result<Summary> start(Engine& engine, std::optional<std::string_view> requester);

// What the overlay of `monitor` shows; none while no capture is on screen.
std::optional<Description> describe(Engine& engine, std::uint64_t monitor);

// The overlay of `monitor` drew its frame: while a capture is on screen, the host shows it.
void shown(Engine& engine, std::uint64_t monitor);

// Sends the finished picture (`png`, base64) where `output` says: the clipboard (a failed
// copy is answered and the capture stays), a file suggested as `name` (a failed save waits
// for the capture's window as a delivery and the outcome says `failed`), or the capture's
// window as a delivery to insert. Fails with "backend.limit" (subject "backend.imageData",
// limit "64 MiB") for a text over 67,108,864 bytes, and for a picture to insert that would
// take the pictures waiting for all windows past their limit (Shots::queue; the capture
// stays on screen); with "backend.invalid" (subject "backend.imageData") for a text that is
// not strict base64 of a PNG file, or when no capture is on screen.
Result<Outcome> finish(Engine& engine, Output output, std::string_view png, std::string_view name);

// Ends any capture, focus going back to the application in front before.
void cancel(Engine& engine);

// Takes out what waits for `window`, in queue order.
Taken take(Engine& engine, std::string_view window);

// The shortcut's action: ends the capture on screen (none), or starts one as the shortcut.
Result<std::optional<Summary>> toggle(Engine& engine);

// Puts `accelerator` in force as the capture shortcut: the one held already answers at
// once; a different one held is let go first; then the host registers the new one, which
// is kept whether or not the host took it. Answers whether it is held. Fails only with
// "backend.invalid" (subject "ui.screenshotShortcut") for a text that is no accelerator
// (screenshot/accelerator.h), changing nothing.
Result<Registration> shortcut(Engine& engine, std::string_view accelerator);

// Lets go of the shortcut in force while a new one is recorded; the text stays kept.
void hold_shortcut(Engine& engine);

}  // namespace kimbet::screenshot
