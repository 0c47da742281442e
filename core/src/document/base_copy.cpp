#include "document/base_copy.h"

#include <chrono>
#include <string>
#include <system_error>
#include <utility>

#include "document/save.h"
#include "document/store.h"
#include "filesystem/read.h"
#include "filesystem/write.h"
#include "support/sha256.h"

namespace kimbet::document {

BaseCopy::BaseCopy(std::filesystem::path path, support::Rope text, std::uint64_t revision,
                   std::optional<SavedBase> saved)
    : path_(std::move(path)), revision_(revision), saved_(std::move(saved)) {
  // The rope is a copy that shares the document's nodes: later edits leave it as it is.
  written_ =
      std::async(std::launch::async | std::launch::deferred,
                 [path = path_, text = std::move(text)]() -> Status {
                   KIMBET_TRY(filesystem::write_encoded(path, pieces(text), false, "LF", "UTF-8"));
                   return {};
                 })
          .share();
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
