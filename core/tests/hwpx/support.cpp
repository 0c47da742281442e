/*
 * Turns Markdown into a typeset model, writes it as a package and unzips the result, so that a
 * test can query the parts by name. package_of runs the whole chain, while failure_of takes the
 * same way up to the write and hands back its error. A step that goes wrong is recorded as a test
 * failure and an empty value is returned, so the caller keeps running.
 */
#include "hwpx/support.h"

#include <gtest/gtest.h>

#include "conversion/jobs/typeset.h"
#include "conversion/templates/catalogue.h"

namespace kimbet::conversion::hwpx::testing {

std::vector<model::Node> model_of(std::string_view markdown, std::string_view language) {
  jobs::TypesetOptions options;
  options.language = std::string(language);
  options.plain = true;
  // The answer is a plain yes, so typesetting here does not depend on a real segmentation being
  // set up.
  const jobs::ThaiSegmentation thai = [] { return Result<bool>(true); };
  std::vector<messages::Message> notices;
  auto nodes = jobs::typeset_model(thai, markdown, options, notices);
  EXPECT_TRUE(nodes.ok()) << nodes.error().debug();
  if (!nodes.ok()) return {};
  word::title_alerts(*nodes, {});
  return std::move(*nodes);
}

templates::Look look_of(std::string_view language, std::string_view template_id,
                        std::optional<std::string_view> date) {
  const templates::Template* chosen = templates::find(template_id);
  // Only "default" may go without a template; a misspelt id fails here and does not quietly fall
  // back to the plain look.
  EXPECT_TRUE(chosen || template_id == "default") << template_id;
  return templates::Look::create(language, chosen, date);
}

std::string bytes_of(std::string_view markdown, const templates::Look& look,
                     const word::Images& images, std::string_view language,
                     std::vector<messages::Message>* warnings) {
  std::vector<messages::Message> ignored;
  const auto bytes = write(model_of(markdown, language), images, look, language, "Notes",
                           warnings ? *warnings : ignored);
  if (!bytes.ok()) {
    ADD_FAILURE() << bytes.error().debug();
    return {};
  }
  return *bytes;
}

Package unpacked(const std::string& bytes) {
  Package package;
  for (auto& [name, content] : word::testing::unzip(bytes)) {
    package.order.push_back(name);
    package.parts.emplace(name, std::move(content));
  }
  return package;
}

Package package_of(std::string_view markdown, const templates::Look& look,
                   const word::Images& images, std::string_view language,
                   std::vector<messages::Message>* warnings) {
  return unpacked(bytes_of(markdown, look, images, language, warnings));
}

error::Error failure_of(std::string_view markdown, const templates::Look& look,
                        const word::Images& images) {
  std::vector<messages::Message> warnings;
  auto bytes = write(model_of(markdown), images, look, "en", "Notes", warnings);
  if (bytes.ok()) {
    ADD_FAILURE() << "the write succeeded";
    return error::Error::invalid("no failure");
  }
  return std::move(bytes).error();
}

std::string png_header(std::uint32_t width, std::uint32_t height) {
  // The length is given because the literal contains null bytes. It covers the 8 bytes of the
  // signature, the chunk length 13 and the chunk's name.
  std::string out("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
  for (const std::uint32_t value : {width, height}) {
    // PNG stores numbers with the highest byte first: 6000 is 0x1770 and is written as 00 00 17
    // 70.
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
  }
  out += std::string("\x08\x06\0\0\0", 5);
  return out;
}

}  // namespace kimbet::conversion::hwpx::testing
