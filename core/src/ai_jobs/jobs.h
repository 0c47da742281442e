#pragma once
// The AI jobs of the windows: the checks that guard a start, the prompt, and the polls. Each
// job streams on a worker thread of its own (ai/stream.h); the engine's job table keeps it,
// and answers its cancel and release, until it is released, or until its window closes or
// the window's page starts again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ai/inputs.h"
#include "ai/job.h"
#include "engine/engine.h"
#include "error/result.h"

namespace kimbet::ai::jobs {

// The reply of a poll: the state, the text from the asked offset, the text's whole length
// and the job's error.
struct Update {
  JobState state;
  std::string delta;
  std::uint64_t offset;
  std::optional<error::Error> error;
};

// Starts a job for the calling window and answers its id (a lowercase UUID). In order, the
// first failure answering: the stored settings' read error; "backend.aiDisabled"; the model
// choice's check; the settings' `ready`; the catalogue's `check_usable`; OtherWindow;
// "backend.closed"; Revision; "backend.aiInput" (text of 0 or more than 1,048,576 bytes, a blank
// instruction or one over 32,768 bytes, a message over 2 MiB); "backend.taskBusy" (one of the
// window running, or 20 jobs held and none giving way, job_table/table.h); the secrets' error;
// Io with the system's text when no worker thread can be made (the job then leaves the table
// again). A failed start leaves nothing behind.
Result<std::string> start(Engine& engine, std::string_view window, const Input& input);

// The instruction with every "{selected_text}" replaced by the text, or else the
// instruction, a blank line, "---" and the text; "backend.aiInput" past 2,097,152 bytes.
Result<std::string> user_message(std::string_view instruction, std::string_view text);

// The job's text from byte `offset` on; "backend.taskMissing" unless the calling window
// started a job of that id, "backend.invalid" (subject "backend.editRange") for an offset
// past the end or inside a character.
Result<Update> update(Engine& engine, std::string_view window, std::string_view id,
                      std::uint64_t offset);

}  // namespace kimbet::ai::jobs
