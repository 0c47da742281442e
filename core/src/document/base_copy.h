#pragma once
// document::BaseCopy: the journal's base copy of a clean document, written ahead. As soon
// as a document is opened or saved its text is written as the base copy (the file named by
// its id in the recovery folder, UTF-8, LF, no mark) on a thread of its own, so that the
// first edit afterwards finds it written instead of writing the whole text on the
// keystroke's path.
//
// A first edit that comes while the copy is still being written need not wait for it when
// the document's saved file holds its text (SavedBase): the journal then names that file,
// checked by its digest, as the batches' start until the copy is in place (read_base).
//
// Until an edit takes or keeps it, the copy belongs to no journal: no recovery row names
// it, so a crash leaves it as a stray file that store::remove_stray_copies deletes at the
// next start, and an object dropped untaken deletes its file itself.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string_view>

#include "database/database.h"
#include "document/records.h"
#include "error/result.h"
#include "support/rope.h"

namespace kimbet::document {

class BaseCopy {
 public:
  // Starts writing `text`, the document's text at `revision`, to `path`: a temporary file of
  // ours beside it, sent to the device a step at a time and moved over it, so that the file
  // there is the whole text or what it was. Without a thread to spare the write waits for
  // take(). `saved`: the saved file that holds the same text,
  // if one may stand for the copy until it is written.
  BaseCopy(std::filesystem::path path, support::Rope text, std::uint64_t revision,
           std::optional<SavedBase> saved = std::nullopt);
  BaseCopy(const BaseCopy&) = delete;
  BaseCopy& operator=(const BaseCopy&) = delete;
  // Waits for the write; deletes the file unless it was taken or kept.
  ~BaseCopy();

  // The revision whose text is written.
  std::uint64_t revision() const { return revision_; }
  // The saved file that may stand for the copy, if any.
  const std::optional<SavedBase>& saved() const { return saved_; }

  // Whether the write is still running on its thread, so that take() would wait for it.
  // False once it ended, well or not, and for a write that waits for take() to run it.
  bool under_way() const;

  // Waits for the write and answers its outcome: on success the file is durably in place.
  // From then on the file is the caller's: it stays when this object goes.
  Status take();
  // Makes the file the caller's without waiting: it stays when this object goes, whatever
  // the write's outcome (take() tells it).
  void keep() { taken_ = true; }

 private:
  std::filesystem::path path_;
  std::uint64_t revision_;
  std::optional<SavedBase> saved_;
  std::shared_future<Status> written_;
  std::atomic<bool> taken_ = false;
};

// The text a journal's batches start from: its copy file (store::base_copy_path) when it is
// there, else the saved file the journal names, when its bytes are still those it names
// (read_saved). Fails with the error of reading the copy when neither is to be had, so that
// no batch is ever replayed on another text.
Result<support::Rope> read_base(database::Database& database, std::string_view id);

// The text of the saved file `saved` names, undoing its form (the mark dropped, each CR LF
// made LF for "CRLF"); none when the file is gone, unreadable, or holds other bytes than
// those of the digest.
std::optional<support::Rope> read_saved(const SavedBase& saved);

}  // namespace kimbet::document
