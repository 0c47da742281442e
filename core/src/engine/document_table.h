#pragma once
// engine::DocumentTable: the open documents, each under its id and, when it has a file,
// under that file too, so that "is this file open?" is answered without locking any
// document. One lock guards both indexes and is never held while a document is locked or
// waited for; a document is handed out with no lock held and locked by its user for one
// operation. Beside it the file lock, which serialises every operation that changes which
// file a document or path is (ranks in support/ranked_mutex.h).
//
// The file index is kept by its users: a document's file changes only under the file
// lock, and whoever changes it tells the table (`moved`) before releasing that lock.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "document/document.h"
#include "error/result.h"
#include "support/ranked_mutex.h"

namespace kimbet::engine {

// An open document behind its own lock, with the work an operation left to do on it after
// answering (a save's bookkeeping, which follows its reply). That work runs under the lock
// by whoever takes the lock next, the thread started for it or the next operation on the
// document: every operation finds the document as if the work had been done before the
// answer.
class SharedDocument {
 public:
  using Guard = support::Locked<document::Document, support::Rank::kDocument>::Guard;
  using FollowUp = std::function<void(document::Document&)>;

  explicit SharedDocument(document::Document document) : locked_(std::move(document)) {}

  // Waits for the lock and does the work left on the document first.
  Guard lock() {
    Guard guard = locked_.lock();
    if (follow_up_) std::exchange(follow_up_, nullptr)(*guard);
    return guard;
  }

  // Calls `step` with the document under the lock and answers what it answers, a value.
  template <class Step>
  std::invoke_result_t<Step&, document::Document&> with(Step&& step) {
    const Guard guard = lock();
    return step(*guard);
  }

  // Leaves `work` for the next lock. The caller holds the lock (the guard is the proof of
  // it): the work is set, as it is run, under the lock.
  void leave(const Guard& /*held*/, FollowUp work) { follow_up_ = std::move(work); }

 private:
  support::Locked<document::Document, support::Rank::kDocument> locked_;
  FollowUp follow_up_;  // guarded by locked_'s lock
};

}  // namespace kimbet::engine

namespace kimbet {

// An open document, shared by the operations that work on it, behind its own lock.
using DocumentHandle = std::shared_ptr<engine::SharedDocument>;

}  // namespace kimbet

namespace kimbet::engine {

class DocumentTable {
 public:
  // An open document and its id.
  struct Open {
    std::string id;
    DocumentHandle handle;
  };

  // Takes the file lock, held until the answer goes. It is the outermost lock: the calling
  // thread holds no other.
  [[nodiscard]] std::unique_lock<support::RankedMutex> hold_files();

  // The open document with this id; "backend.closed" when none is.
  Result<DocumentHandle> find(std::string_view id);

  // The open document whose file is `path`, compared as the document stores it (a
  // canonical path, or the destination it was saved to).
  std::optional<Open> with_file(const std::filesystem::path& path);

  // Every open document, in id order.
  std::vector<Open> all();

  // The files of the open documents that have one.
  std::vector<std::filesystem::path> files();

  // Puts `document` in under its id and file, unless a document with that id or that file
  // is open already: then that one stays and `document` is dropped. Answers the handle of
  // the one that is in the table.
  DocumentHandle admit(document::Document document);

  // Notes that the open document `id` now has the file `path` (none: no file). Nothing
  // when it is not open.
  void moved(std::string_view id, const std::optional<std::filesystem::path>& path);

  // Removes the document; nothing when it is not open. Operations still holding its handle
  // finish on it.
  void erase(std::string_view id);

  // How many documents are open.
  std::size_t size();

  // A handle to every open document, copied under the table's lock and answered unlocked.
  std::vector<DocumentHandle> handles();

 private:
  struct Entry {
    DocumentHandle handle;
    std::optional<std::filesystem::path> path;
  };
  struct Indexes {
    std::map<std::string, Entry, std::less<>> by_id;
    std::map<std::filesystem::path, std::string> by_path;  // file -> document id
  };

  support::RankedMutex files_{support::Rank::kFiles};
  support::Locked<Indexes, support::Rank::kTable> indexes_;
};

}  // namespace kimbet::engine
