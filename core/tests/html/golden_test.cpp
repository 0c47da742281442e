// Golden files in the CommonMark example format, one per feature, in
// fixtures/render/*.txt. An example's opening fence line names its options after "example":
//   passes=NAME,...                          the pipeline's passes to run, in the given
//                                            order, named as its table names them
//                                            (conversion/jobs/typeset.h): highlight, math,
//                                            alerts, footnotes; typography, autospace, thai,
//                                            emphasis, tcy, hyphens, ruby, superscripts,
//                                            for the language of lang=
//   records=NAME                             the records beside, fixtures/render/NAME.json:
//                                            {"highlighted": [[[class, text], ...], ...],
//                                             "formulas": [{"tex", "display", "html"}],
//                                             "alerts": {kind: title}, "footnotes": label}
//   lang=TAG                                 the language (en unless given)
//   page step=N rules=off                    the whole page instead of the body
// The Markdown stands before a line "." and the expected HTML after it. With the variable
// KIMBET_GOLDEN_ACTUAL set to a folder, each file's actual output is written there in the
// same format, for review when the rendering changes on purpose.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "conversion/html/body.h"
#include "conversion/html/page.h"
#include "conversion/html/passes.h"
#include "conversion/jobs/typeset.h"
#include "conversion/model/headings.h"
#include "html/document.h"

namespace kimbet::conversion::html {
namespace {

namespace fs = std::filesystem;

const std::string kFence(32, '`');

struct Example {
  std::string header;  // the options as written
  std::map<std::string, std::string> options;
  std::string markdown;
  std::string html;
  int line = 0;
};

struct Golden {
  std::vector<std::string> prose;  // the lines between examples, kept for rewriting
  std::vector<Example> examples;
};

std::string read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

Golden read_golden(const fs::path& path) {
  Golden golden;
  std::istringstream lines(read(path));
  std::string line;
  int number = 0;
  std::string prose;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.starts_with(kFence + " example")) {
      prose += line + "\n";
      continue;
    }
    golden.prose.push_back(prose);
    prose.clear();
    Example example;
    example.line = number;
    example.header = line.substr(kFence.size() + 8);
    std::istringstream words(example.header);
    for (std::string word; words >> word;) {
      const auto equals = word.find('=');
      example.options[word.substr(0, equals)] =
          equals == std::string::npos ? "" : word.substr(equals + 1);
    }
    std::string* part = &example.markdown;
    while (std::getline(lines, line)) {
      ++number;
      if (line == kFence) break;
      if (line == "." && part == &example.markdown) {
        part = &example.html;
        continue;
      }
      *part += line + "\n";
    }
    golden.examples.push_back(std::move(example));
  }
  golden.prose.push_back(prose);
  return golden;
}

// The pieces an example's page is finished with, from the records beside it.
jobs::PagePieces read_records(const fs::path& path) {
  jobs::PagePieces records;
  const auto json = nlohmann::json::parse(read(path));
  for (const auto& block : json.value("highlighted", nlohmann::json::array())) {
    Highlighted record;
    for (const auto& part : block) record.parts.emplace_back(part[0], part[1]);
    records.highlight.push_back(std::move(record));
  }
  for (const auto& formula : json.value("formulas", nlohmann::json::array())) {
    records.math.push_back({formula["tex"], formula["display"], formula["html"]});
  }
  records.alerts = json.value("alerts", AlertLabels());
  records.notes = json.value("footnotes", std::string("Footnotes"));
  return records;
}

// The example's document with the named passes of the pipeline applied in the given order,
// each as the pipeline applies it, whatever its options would say.
std::string output(const Example& example, const jobs::PagePieces& records) {
  auto nodes = testing::document(example.markdown);
  model::toc(nodes, true);
  const auto option = [&](const char* name, const char* fallback) {
    return example.options.count(name) ? example.options.at(name) : std::string(fallback);
  };
  jobs::TypesetOptions options;
  options.language = option("lang", "en");
  options.inverted_marks = true;
  options.page = records;
  const jobs::ThaiSegmentation on = [] { return Result<bool>(true); };
  const jobs::Typesetting typesetting{options, on};
  std::istringstream names(option("passes", ""));
  for (std::string name; std::getline(names, name, ',');) {
    const jobs::Pass* pass = jobs::pass(name);
    if (!pass) {
      ADD_FAILURE() << "no pass " << name << " (line " << example.line << ")";
      continue;
    }
    pass->apply(nodes, typesetting);
  }
  if (!example.options.count("page")) return body(nodes);
  return page_with(nodes, {}, static_cast<std::uint8_t>(std::stoi(option("step", "2"))),
                   option("rules", "on") != "off", "", options.language) +
         "\n";
}

TEST(Golden, EveryExampleRendersAsWritten) {
  const fs::path folder = KIMBET_FIXTURES "/render";
  const char* actual_folder = std::getenv("KIMBET_GOLDEN_ACTUAL");
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".txt") continue;
    ++files;
    const auto golden = read_golden(entry.path());
    EXPECT_FALSE(golden.examples.empty()) << entry.path();
    std::string rewritten;
    for (std::size_t i = 0; i < golden.examples.size(); ++i) {
      const auto& example = golden.examples[i];
      const auto records_name = example.options.count("records") ? example.options.at("records")
                                                                 : entry.path().stem().string();
      const auto records_path = folder / (records_name + ".json");
      // Without records, the footnotes section has no label.
      jobs::PagePieces records;
      records.notes.clear();
      if (fs::exists(records_path)) records = read_records(records_path);
      const auto html = output(example, records);
      EXPECT_EQ(html, example.html) << entry.path().filename().string() << ":" << example.line;
      rewritten += golden.prose[i] + kFence + " example" + example.header + "\n" +
                   example.markdown + ".\n" + html + kFence + "\n";
    }
    if (actual_folder) {
      std::ofstream(fs::path(actual_folder) / entry.path().filename())
          << rewritten + golden.prose.back();
    }
  }
  EXPECT_GE(files, 7);
}

}  // namespace
}  // namespace kimbet::conversion::html
