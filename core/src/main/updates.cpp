/*
 * Registers the updater's two commands and runs their slow part on the pool. Each handler joins
 * the call's arguments to its copy of the config and rejects the call at once when that fails;
 * otherwise on_pool queues the work and settles the call with its answer or error. A download also
 * reports its progress on a channel looked up before the job is queued.
 */
#include "main/updates.h"

#include <nlohmann/json.hpp>

namespace kimbet::main {
namespace {

// The call's arguments as the updater reads them: "timeout" and "proxy".
nlohmann::json arguments_of(const Invoke& invoke) {
  // A call with a raw body has no named arguments and is read as null.
  const auto* named = std::get_if<json::Value>(&invoke.arguments);
  return named ? named->to_nlohmann() : nlohmann::json(nullptr);
}

// Settles `invoke` from the pool: `work` answers the reply, or fails.
void on_pool(support::Pool& pool, const Invoke& invoke,
             std::function<Result<nlohmann::json>()> work) {
  // The job takes a share of the resolver and nothing else of invoke, which the handler merely
  // borrows while it runs.
  auto job = [resolver = invoke.resolver, work = std::move(work)] {
    auto answered = work();
    if (answered.ok()) {
      resolver->resolve(*answered);
    } else {
      resolver->reject(answered.error().to_value());
    }
  };
  try {
    pool.submit(std::move(job));
  } catch (const std::exception&) {
    // No thread could start: the dropped resolver rejects the call.
  }
}

// The progress steps told on `channel`.
updater::Progress progress_on(std::shared_ptr<platform::Channel> channel) {
  // Without a channel the updater gets an empty Progress and nothing is told.
  if (!channel) return {};
  return updater::Progress{
      .started =
          [channel](std::optional<std::uint64_t> length) {
            // An unknown length is sent as null, so the key contentLength is there in either case.
            channel->send(nlohmann::json{
                {"event", "Started"},
                {"data", {{"contentLength", length ? nlohmann::json(*length) : nlohmann::json()}}}}
                              .dump());
          },
      .piece =
          [channel](std::size_t length) {
            channel->send(
                nlohmann::json{{"event", "Progress"}, {"data", {{"chunkLength", length}}}}.dump());
          },
  };
}

}  // namespace

void add_updater_commands(Router& router, AppHandle& app, support::Pool& pool,
                          updater::Config config, std::filesystem::path program) {
  // pool is held by reference and must outlive the handler; config is copied into it.
  router.add("plugin:updater|check", [&pool, config](const Invoke& invoke) {
    auto configured = updater::with_arguments(config, arguments_of(invoke));
    if (!configured.ok()) return void(invoke.resolver->reject(configured.error().to_value()));
    on_pool(pool, invoke, [config = std::move(configured).value()]() -> Result<nlohmann::json> {
      auto found = updater::check(config);
      if (!found.ok()) return std::move(found).error();
      return updater::answer(*found);
    });
  });
  router.add("plugin:updater|download_and_install", [&app, &pool, config,
                                                     program](const Invoke& invoke) {
    auto configured = updater::with_arguments(config, arguments_of(invoke));
    if (!configured.ok()) {
      return void(invoke.resolver->reject(configured.error().to_value()));
    }
    // A missing or misshapen onEvent is no error: the channel is then null and the installation
    // runs without progress.
    const auto id = channel_argument(invoke, "onEvent");
    auto channel = id ? app.channel(invoke.label, *id) : nullptr;
    on_pool(pool, invoke,
            [config = std::move(configured).value(), program, channel]() -> Result<nlohmann::json> {
              const Status installed =
                  updater::download_and_install(config, program, progress_on(channel));
              if (!installed.ok()) return installed.error();
              // Sent before the job returns, and so before the call itself is resolved.
              if (channel) channel->send(R"({"event":"Finished"})");
              return nlohmann::json(nullptr);
            });
  });
}

}  // namespace kimbet::main
