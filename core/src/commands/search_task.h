#pragma once
// The `search` command: the search of the calling window's workspace, its hits streamed to
// the page over the page's channel while it runs. It runs on the request pool and settles
// once the search has ended: resolved with null (also after a cancel or at the hit cap; the
// done event says which), or rejected with the error's JSON value, in the request
// command's form.

#include <functional>
#include <memory>
#include <string>

#include "commands/request_task.h"
#include "platform/channel.h"
#include "search/query.h"
#include "support/pool.h"

namespace kimbet {
class Engine;
}

namespace kimbet::commands {

// Starts the search `id` of window `label`. On the pool: a window without a workspace
// folder is refused with "ui.searchNeedsWorkspace" and unreadable settings with their error,
// both before the id is registered and without an event; otherwise the search's cancel
// flag is registered under `id` in Engine::searches (a "cancelSearch" raises it), the
// workspace search runs with the "showTextFiles" setting and sends its events to `channel`,
// and the id is removed again whatever the outcome. An exception escaping the search, or a
// job the pool drops unrun, settles with Io.
void search(std::shared_ptr<Engine> engine, support::Pool& pool, std::string label, std::string id,
            search::Query query, std::shared_ptr<platform::Channel> channel,
            std::function<void(Settled)> settle);

}  // namespace kimbet::commands
