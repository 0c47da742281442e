#include "document/base_copy.h"

#include <system_error>
#include <utility>

#include "document/save.h"
#include "filesystem/write.h"

namespace kimbet::document {

BaseCopy::BaseCopy(std::filesystem::path path, support::Rope text, std::uint64_t revision)
    : path_(std::move(path)), revision_(revision) {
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

Status BaseCopy::take() {
  taken_ = true;
  return written_.get();
}

}  // namespace kimbet::document
