#pragma once
// The conversion jobs of the windows: imports and exports, each on a worker thread of its
// own, kept in the engine's job table until released, accepted or their window closes. A
// job belongs to the window that started it; another window's id answers as an unknown one
// ("ui.importMissing").

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/jobs/input.h"
#include "conversion/jobs/job.h"
#include "document/info.h"
#include "engine/engine.h"
#include "error/result.h"

namespace kimbet::conversion_jobs {

// How long the quit waits for the workers of cancelled jobs to end before the engine goes.
inline constexpr std::chrono::seconds kQuitWait{10};

// The memory a job working from `input_bytes` (an export's text, an import's file) is taken
// to hold while it runs: 16 MiB and 16 bytes for each byte of its input. Jobs run while
// their estimates fit within the engine's conversion_memory together; the others wait their
// turn at the stage "backend.preparing", where a cancel ends them.
std::uint64_t memory_estimate(std::uint64_t input_bytes);

// Starts the job and answers its id (a lowercase UUID). Under the job table's lock, the
// first failure answering: "backend.taskBusy" (a job of the window running, or 20 jobs
// held and none giving way, job_table/table.h); for an export, OtherWindow, "backend.closed",
// Revision (the document is at another revision) and "backend.limit" (subject "ui.exportCurrent",
// limit "10 MiB") for a text over 10,485,760 bytes, after the document was copied; Io when no
// worker thread can be made. A failed start leaves no job. The worker keeps the engine until it
// ends.
Result<std::string> start(const std::shared_ptr<Engine>& engine, std::string_view window,
                          conversion::jobs::Input input);

// A copy of the job's progress, taken under its lock; "ui.importMissing" unless the window
// started a job of that id.
Result<conversion::jobs::Progress> progress(Engine& engine, std::string_view window,
                                            std::string_view id);

// Asks the job to stop at its next stage change; it stays in the table. Fails as progress.
Status cancel(Engine& engine, std::string_view window, std::string_view id);

// Asks the job to stop and takes it out of the table. Fails as progress.
Status release(Engine& engine, std::string_view window, std::string_view id);

// Opens the file a finished export wrote with the desktop's default application for it.
// Fails as progress, with "backend.taskIncomplete" unless the job has ended writing a file
// the writer chose (a preview has its own viewer), or with the desktop's Io.
Status open(Engine& engine, std::string_view window, std::string_view id);

// Asks every job of the window to stop and takes them out of the table.
void close_window(Engine& engine, std::string_view window);

// Makes a new untitled document of `markdown` from a finished import, claims it for the
// window and takes the job out. Each picture link of the text that is one of the import's
// placeholders is stored once among the document's assets (as "import" with the extension
// its bytes show) and becomes that asset's link in angle brackets; other links stay as
// written. The document is dirty, its text journaled for crash recovery. Fails with
// "ui.importMissing", "backend.taskIncomplete" (the job has not ended with a Markdown text),
// "backend.limit" (subject "ui.importNew", limit "10 MiB") for a text over 10,485,760
// bytes, or the errors of locating the links, decoding and storing the pictures and
// journaling the text; the job stays then, and no document is open (pictures already
// stored stay).
Result<document::DocumentInfo> accept(Engine& engine, std::string_view window, std::string_view id,
                                      std::string_view markdown);

// The quit's first step, while the main loop still runs (the backends end their work
// there): asks every job to stop and ends what the printing and picture backends are doing
// for them. Returns at once.
void cancel_all(Engine& engine);

// The quit's last step, before the engine goes: cancel_all, then waits up to `wait` for
// every worker of the process to end, calling `between` every tenth of a second (to run
// what the backends left for the ended main loop). Answers whether they all did.
bool stop_all(Engine& engine, std::chrono::milliseconds wait, const std::function<void()>& between);

}  // namespace kimbet::conversion_jobs
