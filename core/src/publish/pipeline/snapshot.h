#pragma once
// How every publishing request reaches its document: a private copy, taken once the calling
// window is known to own it, so that the build never holds the open document.
//
// Locks: the coordinator lock only around the ownership check, then the document's lock
// only while it is copied; never both.

#include <cstdint>
#include <optional>
#include <string_view>

#include "document/document.h"
#include "engine/engine.h"
#include "error/result.h"

namespace kimbet::publish::pipeline {

// A copy of the document `id` for the window `window`. Fails with OtherWindow when another
// window owns it, "backend.closed" when it is not open, Revision when `revision` is given
// and is not the document's, and "backend.limit" (subject "ui.publishTitle", limit
// "10 MiB") for a text of more than 10,485,760 bytes.
Result<document::Document> snapshot(Engine& engine, std::string_view window, std::string_view id,
                                    std::optional<std::uint64_t> revision);

}  // namespace kimbet::publish::pipeline
