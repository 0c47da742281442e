#pragma once
// commands::execute: the one dispatcher from a decoded request to the rest of the core.
// For the sixteen kinds that act on a window's document (edit, authorship, save, rename,
// close, the disk-conflict steps, the asset imports and the history operations) it first
// checks that no other window owns the document named by "id"; then it runs the one arm
// of the request's kind and answers its reply, written through the kind's reply codec
// (commands/replies.h), or its error unchanged.
//
// It blocks (files, database, parsing) and may run for seconds, so it is called from a
// thread of the request pool, never with the coordinator lock held (the check takes it
// and releases it before the arm runs). Any number of calls run at once.

#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/decode/request.h"
#include "error/result.h"

namespace kimbet {
class Engine;
}

namespace kimbet::commands {

// Runs `request` for the window labelled `window`. A refused ownership check is OtherWindow
// with the owner's label; a kind whose subsystem is not part of this build answers
// Localized "backend.unavailable" with the value "feature" = the kind's name.
Result<nlohmann::json> execute(const std::shared_ptr<Engine>& engine, std::string_view window,
                               Request request);

}  // namespace kimbet::commands
