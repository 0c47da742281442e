/*
 * Turns Markdown into a typeset model, writes that model as a Word package and takes the package
 * apart again, so that a test can query its XML. Data runs from model_of through write and unzip
 * into a Package, whose xml method parses one part on request; all, first and count then run XPath
 * on the result. A step that fails records a failure in the running test and hands back an empty
 * or partial value, so the caller carries on with that.
 */
#include "word/support.h"

#include <memory>

#include <gtest/gtest.h>
#include <zip.h>

#include "conversion/jobs/typeset.h"

namespace kimbet::conversion::word::testing {

std::vector<model::Node> model_of(std::string_view markdown, std::string_view language) {
  jobs::TypesetOptions options;
  options.language = std::string(language);
  options.plain = true;
  const jobs::ThaiSegmentation thai = [] { return Result<bool>(true); };
  std::vector<messages::Message> notices;
  auto nodes = jobs::typeset_model(thai, markdown, options, notices);
  EXPECT_TRUE(nodes.ok()) << nodes.error().debug();
  // EXPECT_TRUE only records the failure, and ASSERT_TRUE needs a function returning void, so this
  // return keeps the dereferences below off an error.
  if (!nodes.ok()) return {};
  notes(*nodes, "Notes");
  title_alerts(*nodes, {});
  return std::move(*nodes);
}

templates::Look look_of(std::string_view language) {
  return templates::Look::create(language, nullptr, std::nullopt);
}

std::vector<std::pair<std::string, std::string>> unzip(const std::string& archive) {
  std::vector<std::pair<std::string, std::string>> entries;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with `archive`, which therefore has to outlive the open ZIP handle.
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!zip) {
    ADD_FAILURE() << "not a ZIP archive: " << zip_error_strerror(&error);
    // A successful open hands the source to the ZIP handle, and zip_close releases it; after a
    // failed open it is still ours to free.
    zip_source_free(source);
    return entries;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
    std::string bytes(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    EXPECT_EQ(zip_fread(file, bytes.data(), bytes.size()), static_cast<zip_int64_t>(stat.size));
    zip_fclose(file);
    entries.emplace_back(stat.name, std::move(bytes));
  }
  zip_close(zip);
  return entries;
}

pugi::xml_document xml_of(const std::string& markup) {
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(
      markup.data(), markup.size(), pugi::parse_default | pugi::parse_ws_pcdata);
  EXPECT_TRUE(parsed) << parsed.description() << " at " << parsed.offset << ": " << markup;
  return document;
}

pugi::xml_document Package::xml(const std::string& part) const {
  const auto found = parts.find(part);
  if (found == parts.end()) {
    ADD_FAILURE() << "no part " << part;
    return {};
  }
  return xml_of(found->second);
}

Package package_of(std::string_view markdown, const templates::Look& look, const Images& images,
                   std::string_view language, std::vector<messages::Message>* warnings) {
  Package package;
  std::vector<messages::Message> own;
  const auto bytes = write(model_of(markdown, language), images, look, warnings ? *warnings : own);
  if (!bytes.ok()) {
    ADD_FAILURE() << bytes.error().debug();
    return package;
  }
  // A name that occurs twice in the archive appears twice in `order`, while emplace keeps only the
  // first content in `parts`.
  for (auto& [name, content] : unzip(*bytes)) {
    package.order.push_back(name);
    package.parts.emplace(name, std::move(content));
  }
  return package;
}

std::vector<std::string> all(const pugi::xml_node& root, const char* query) {
  std::vector<std::string> out;
  for (const pugi::xpath_node& found : root.select_nodes(query))
    out.emplace_back(found.attribute() ? found.attribute().value() : found.node().text().get());
  return out;
}

std::string first(const pugi::xml_node& root, const char* query) {
  const auto values = all(root, query);
  return values.empty() ? std::string() : values.front();
}

std::size_t count(const pugi::xml_node& root, const char* query) {
  return root.select_nodes(query).size();
}

}  // namespace kimbet::conversion::word::testing
