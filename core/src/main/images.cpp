/*
 * Keeps decoded pictures in a numbered table for the pages and answers the commands that fill,
 * read and empty it. The three commands that make an image check their arguments and store the
 * result through Resources::keep, whose rid goes back to the page; the others start from
 * Resources::find. The helpers settle the call themselves when they refuse it, so a handler that
 * gets nothing back from one simply returns. The table is shared by the handlers and has no lock,
 * so they must all run on one thread.
 */
#include "main/images.h"

#include <map>
#include <memory>

#include <fmt/format.h>

namespace kimbet::main {
namespace {

// The images the pages hold, by rid. Only the main thread touches it.
struct Resources {
  // A std::map leaves its other entries in place when one is added or erased, so the pointer from
  // find holds until that very image is closed.
  std::map<std::uint64_t, Image> images;
  std::uint64_t next = 1;

  // Rids count up from 1 and are not reused: after image 1 is closed the next one still gets a new
  // number, and a stale rid finds nothing.
  std::uint64_t keep(Image image) {
    images.emplace(next, std::move(image));
    return next++;
  }
  // The image of the call's "rid", or null after refusing the call.
  const Image* find(const Invoke& invoke) {
    const json::Value* rid = argument(invoke, "rid");
    // A rid of another type is refused like an unknown one. The message shows it as JSON, so a
    // text keeps its quotes, and a missing rid reads "null".
    if (rid && rid->type() == json::Value::Type::Unsigned) {
      if (const auto found = images.find(rid->unsigned_number()); found != images.end()) {
        return &found->second;
      }
    }
    invoke.resolver->reject(fmt::format("resource id {} not found",
                                        rid ? rid->to_nlohmann().dump() : std::string("null")));
    return nullptr;
  }
};

// The byte list `key` (whole numbers 0 to 255), or none after refusing the call.
std::optional<std::string> byte_argument(const Invoke& invoke, std::string_view key) {
  const json::Value* value = argument(invoke, key);
  std::string bytes;
  if (value && value->is_array()) {
    for (const json::Value& item : value->items()) {
      // Stopping early leaves fewer bytes than items, which the size comparison after the loop
      // turns into a refusal: [1, 300, 2] ends with 1 byte for 3 items. An empty list passes as an
      // empty string.
      if (item.type() != json::Value::Type::Unsigned || item.unsigned_number() > 255) break;
      bytes.push_back(static_cast<char>(item.unsigned_number()));
    }
    if (bytes.size() == value->items().size()) return bytes;
  }
  invoke.resolver->reject(fmt::format(
      "invalid args `{}` for command `{}`: expected a list of bytes", key, invoke.command));
  return std::nullopt;
}

// Zero is accepted. The upper bound is tested before the cast, which would otherwise cut a larger
// number down to its low 32 bits.
std::optional<std::uint32_t> dimension(const Invoke& invoke, std::string_view key) {
  const json::Value* value = argument(invoke, key);
  if (value && value->type() == json::Value::Type::Unsigned &&
      value->unsigned_number() <= 0xFFFFFFFF) {
    return static_cast<std::uint32_t>(value->unsigned_number());
  }
  invoke.resolver->reject(
      fmt::format("invalid args `{}` for command `{}`: expected a size", key, invoke.command));
  return std::nullopt;
}

void keep_or_reject(Resources& resources, const Invoke& invoke, Result<Image> image) {
  if (image.ok()) {
    invoke.resolver->resolve(resources.keep(std::move(image).value()));
  } else {
    invoke.resolver->reject(image.error().display());
  }
}

}  // namespace

void add_image_commands(Router& router, ImageDecoder decoder) {
  // Each handler holds a share of the table, so it lives on after this function returns.
  auto resources = std::make_shared<Resources>();
  router.add("plugin:image|new", [resources](const Invoke& invoke) {
    auto rgba = byte_argument(invoke, "rgba");
    if (!rgba) return;
    auto width = dimension(invoke, "width");
    if (!width) return;
    auto height = dimension(invoke, "height");
    if (!height) return;
    // The byte count must match exactly: 2 x 3 pixels take 24 bytes, and 23 or 25 are refused.
    if (rgba->size() != std::uint64_t{*width} * *height * 4) {
      return void(invoke.resolver->reject(fmt::format(
          "invalid image: {} bytes of RGBA for {} x {} pixels", rgba->size(), *width, *height)));
    }
    invoke.resolver->resolve(resources->keep(Image{*width, *height, std::move(*rgba)}));
  });
  // The decoding function is copied into the handler because `decoder` ends with this function.
  router.add("plugin:image|from_bytes", [resources, decode = decoder.bytes](const Invoke& invoke) {
    if (auto bytes = byte_argument(invoke, "bytes"))
      keep_or_reject(*resources, invoke, decode(*bytes));
  });
  router.add("plugin:image|from_path", [resources, decode = decoder.file](const Invoke& invoke) {
    const json::Value* path = argument(invoke, "path");
    if (!path || !path->is_string()) {
      return void(invoke.resolver->reject(
          "invalid args `path` for command `plugin:image|from_path`: expected a text"));
    }
    keep_or_reject(*resources, invoke, decode(std::string(path->string())));
  });
  router.add("plugin:image|rgba", [resources](const Invoke& invoke) {
    const Image* image = resources->find(invoke);
    if (!image) return;
    nlohmann::json bytes = nlohmann::json::array();
    // Where char is signed, the byte 0xFF would reach the page as -1 without this cast; with it
    // the page gets 255.
    for (const char byte : image->rgba) bytes.push_back(static_cast<unsigned char>(byte));
    invoke.resolver->resolve(bytes);
  });
  router.add("plugin:image|size", [resources](const Invoke& invoke) {
    if (const Image* image = resources->find(invoke)) {
      invoke.resolver->resolve({{"width", image->width}, {"height", image->height}});
    }
  });
  router.add("plugin:resources|close", [resources](const Invoke& invoke) {
    // Passing find also proves that "rid" is there and unsigned, which the unchecked access in the
    // next statement relies on.
    if (!resources->find(invoke)) return;
    resources->images.erase(argument(invoke, "rid")->unsigned_number());
    invoke.resolver->resolve(nullptr);
  });
}

}  // namespace kimbet::main
