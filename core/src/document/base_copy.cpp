#include "document/base_copy.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <utility>

#include "document/store.h"
#include "filesystem/read.h"
#include "filesystem/temporary.h"
#include "filesystem/write.h"
#include "filesystem/write_ops.h"
#include "support/sha256.h"

namespace kimbet::document {

namespace {

// How much of a copy is written before it is sent to the device.
constexpr std::size_t kSentAtOnce = 1 << 20;

// Writes `text` to a temporary file of ours beside `path`, sending each kSentAtOnce bytes to
// the device before the next are written, then flushes it and moves it over `path`, so the
// file there is the whole text or what it was. Sent whole at the end, a long copy would make
// any commit of the database in the meantime wait for all of it: the device's journal
// writes the data of files it allocated blocks for before it commits.
Status write_in_steps(const std::filesystem::path& path, const support::Rope& text) {
  filesystem::TemporaryFile temporary =
      KIMBET_TRY(filesystem::create_temporary(path.parent_path()));
  const int file = temporary.file.get();
  const filesystem::WriteOps& ops = filesystem::write_ops();
  off_t written = 0, sent = 0;
  Status wrote;
  text.for_each_chunk(0, text.bytes(), [&](std::string_view piece) {
    while (wrote && !piece.empty()) {
      const ssize_t count = ops.write(file, piece.data(), piece.size());
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) {
        wrote = error::Error::from_errno(count < 0 ? errno : EIO);
        break;
      }
      piece.remove_prefix(static_cast<std::size_t>(count));
      written += count;
    }
    if (wrote && written - sent >= static_cast<off_t>(kSentAtOnce)) {
      ::sync_file_range(
          file, sent, written - sent,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
      sent = written;
    }
  });
  if (wrote && ops.fsync(file) != 0) wrote = error::Error::from_errno(errno);
  if (wrote) wrote = filesystem::move_synced(temporary.path, path);
  if (!wrote) {
    std::error_code ignored;
    std::filesystem::remove(temporary.path, ignored);
  }
  return wrote;
}

}  // namespace

BaseCopy::BaseCopy(std::filesystem::path path, support::Rope text, std::uint64_t revision,
                   std::optional<SavedBase> saved)
    : path_(std::move(path)), revision_(revision), saved_(std::move(saved)) {
  // The rope is a copy that shares the document's nodes: later edits leave it as it is.
  written_ = std::async(std::launch::async | std::launch::deferred, [path = path_,
                                                                     text = std::move(text)] {
               return write_in_steps(path, text);
             }).share();
}

BaseCopy::~BaseCopy() {
  written_.wait();
  if (taken_) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

bool BaseCopy::under_way() const {
  return written_.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
}

Status BaseCopy::take() {
  taken_ = true;
  return written_.get();
}

namespace {

constexpr std::string_view kMark = "\xEF\xBB\xBF";

// Every CR LF pair of `text` as one LF.
std::string fold_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    out.push_back(text[at]);
  }
  return out;
}

}  // namespace

std::optional<support::Rope> read_saved(const SavedBase& saved) {
  auto bytes = filesystem::read_exact(saved.path);
  if (!bytes) return std::nullopt;
  std::string text = bytes->to_string();
  if (support::sha256_hex(text) != saved.digest) return std::nullopt;
  std::string_view body = text;
  if (saved.bom) {
    if (!body.starts_with(kMark)) return std::nullopt;
    body.remove_prefix(kMark.size());
  }
  if (saved.eol != "CRLF") return support::Rope(body);
  return support::Rope(fold_line_ends(body));
}

Result<support::Rope> read_base(database::Database& database, std::string_view id) {
  const std::filesystem::path copy = KIMBET_TRY(store::base_copy_path(database, id));
  auto text = filesystem::read_exact(copy);
  if (text || !text.error().is(error::Kind::Io)) return text;
  // No copy to read: the saved file the journal names stands for it, if it still holds the
  // same bytes.
  if (const auto saved = KIMBET_TRY(store::saved_base(database, id))) {
    if (auto held = read_saved(*saved)) return std::move(*held);
  }
  return text;
}

}  // namespace kimbet::document
