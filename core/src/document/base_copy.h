#pragma once
// document::BaseCopy: the journal's base copy of a clean document, written ahead. As soon
// as a document is opened or saved its text is written as the base copy (the file named by
// its id in the recovery folder, UTF-8, LF, no mark) on a thread of its own, so that the
// first edit afterwards waits at most for the part not yet on the device instead of
// writing the whole text on the keystroke's path.
//
// Until an edit takes it, the copy belongs to no journal: no recovery row names it, so a
// crash leaves it as a stray file that store::remove_stray_copies deletes at the next
// start, and an object dropped untaken deletes its file itself.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>

#include "error/result.h"
#include "support/rope.h"

namespace kimbet::document {

class BaseCopy {
 public:
  // Starts writing `text`, the document's text at `revision`, to `path` (through
  // filesystem::write_encoded, which replaces the file whole or not at all). Without a thread
  // to spare the write waits for take().
  BaseCopy(std::filesystem::path path, support::Rope text, std::uint64_t revision);
  BaseCopy(const BaseCopy&) = delete;
  BaseCopy& operator=(const BaseCopy&) = delete;
  // Waits for the write; deletes the file unless it was taken.
  ~BaseCopy();

  // The revision whose text is written.
  std::uint64_t revision() const { return revision_; }

  // Waits for the write and answers its outcome: on success the file is durably in place.
  // From then on the file is the caller's: it stays when this object goes.
  Status take();

 private:
  std::filesystem::path path_;
  std::uint64_t revision_;
  std::shared_future<Status> written_;
  std::atomic<bool> taken_ = false;
};

}  // namespace kimbet::document
