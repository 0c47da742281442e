/*
 * Gates and copies the document: ownership is checked before the document is looked up, and
 * revision and size are tested on the copy, not on the open document.
 */
#include "publish/pipeline/snapshot.h"

namespace kimbet::publish::pipeline {
namespace {

// 10 * 1024 * 1024 bytes; the "10 MiB" in the message below must change with it.
constexpr std::size_t kTextLimit = 10'485'760;

}  // namespace

Result<document::Document> snapshot(Engine& engine, std::string_view window, std::string_view id,
                                    std::optional<std::uint64_t> revision) {
  KIMBET_TRY(engine.coordinator.with(
      [&](const auto& coordinator) { return coordinator.check(id, window); }));
  const DocumentHandle handle = KIMBET_TRY(engine.document(id));
  document::Document copy = handle->with([](const document::Document& open) { return open; });
  if (revision && copy.revision != *revision) return error::Error::revision();
  if (copy.text.bytes() > kTextLimit) {
    return messages::Message("backend.limit")
        .label("subject", "ui.publishTitle")
        .value("limit", "10 MiB");
  }
  return copy;
}

}  // namespace kimbet::publish::pipeline
