// The desktop serving the placeholder page, with commands that only the GUI tests call:
// they reach parts of the shell that no page command reaches on its own.
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "main/desktop.h"

namespace {

using kimbet::main::Invoke;

// "probe_channel" {channel, messages: [text]}: sends the messages, from a thread of their
// own, on the channel the page passed, and answers what each send returned. The channel
// is made at its first probe and kept, so a later probe sends on the same one even after
// the page that made it was replaced.
void add_channel_probe(kimbet::main::Router& router, kimbet::main::AppHandle& app) {
  auto kept = std::make_shared<std::map<std::string, std::shared_ptr<kimbet::platform::Channel>>>();
  router.add("probe_channel", [&app, kept](const Invoke& invoke) {
    const auto id = kimbet::main::channel_argument(invoke, "channel");
    const kimbet::json::Value* messages = kimbet::main::argument(invoke, "messages");
    if (!id || !messages || !messages->is_array()) {
      invoke.resolver->reject("probe_channel takes {channel, messages}");
      return;
    }
    auto& channel = (*kept)[invoke.label + " #" + std::to_string(*id)];
    if (!channel) channel = app.channel(invoke.label, *id);
    std::vector<std::string> texts;
    for (const kimbet::json::Value& message : messages->items())
      texts.emplace_back(message.string());
    std::thread([channel, texts = std::move(texts), resolver = invoke.resolver] {
      nlohmann::json sent = nlohmann::json::array();
      for (const std::string& text : texts) sent.push_back(channel->send(text));
      resolver->resolve(sent);
    }).detach();
  });
}

}  // namespace

int main(int argc, char** argv) {
  return kimbet::main::run_desktop(argc, argv, add_channel_probe);
}
