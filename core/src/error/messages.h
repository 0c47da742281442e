#pragma once
// messages::Message: a failure meant for the writer, named by an interface text key with
// the parameters that the text's placeholders take. The front end owns every text; the
// core only picks keys and fills parameters.

#include <compare>
#include <concepts>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json_fwd.hpp>

namespace kimbet::error {
class Error;
}

namespace kimbet::messages {

class Message {
 public:
  // A message with this key and no details, values or labels.
  explicit Message(std::string key);
  Message(const Message& other);
  Message(Message&&) noexcept;
  Message& operator=(const Message& other);
  Message& operator=(Message&&) noexcept;
  ~Message();

  // Builders: each sets one member and hands the message back, so calls chain:
  //   Message("backend.limit").label("subject", "backend.fileSize").value("limit", "8 MiB")
  Message label(std::string name, std::string key) &&;
  Message value(std::string name, std::string text) &&;
  Message value(std::string name, std::string_view text) && {
    return std::move(*this).value(std::move(name), std::string(text));
  }
  Message value(std::string name, const char* text) && {
    return std::move(*this).value(std::move(name), std::string(text));
  }
  template <std::integral N>
  requires(!std::same_as<N, bool> && !std::same_as<N, char>) Message
      value(std::string name, N number) && {
    return std::move(*this).value(std::move(name), std::to_string(number));
  }
  // A path in its displayed form: invalid UTF-8 becomes U+FFFD.
  Message value(std::string name, const std::filesystem::path& path) &&;
  // A failure by its description.
  Message value(std::string name, const std::error_code& failure) &&;
  Message value(std::string name, const error::Error& failure) &&;
  Message details(error::Error error) &&;

  const error::Error* details() const { return details_.get(); }
  const std::string& key() const { return key_; }
  const std::map<std::string, std::string>& values() const { return values_; }
  const std::map<std::string, std::string>& labels() const { return labels_; }

  // The key, then " name=value" for every value in name order.
  std::string display() const;
  // Names every member; for internal diagnostics only.
  std::string debug() const;
  // The text form read back as a JSON value: "details" (when present), "key", "labels" and
  // "values" (when not empty).
  nlohmann::json serialize() const;
  // The compact text form in member order "details", "key", "values", "labels".
  void write_text(std::string& out) const;

  friend bool operator==(const Message& a, const Message& b);
  friend std::strong_ordering operator<=>(const Message& a, const Message& b);

 private:
  std::unique_ptr<error::Error> details_;
  std::string key_;
  std::map<std::string, std::string> values_;
  std::map<std::string, std::string> labels_;
};

}  // namespace kimbet::messages
