// Inputs that make naive parsers quadratic, at 1 kB, 10 kB and 100 kB, with balanced,
// linear output; and from 10 kB to 160 kB (100 kB to 1.6 MB among the slow cases), the
// parser's steps (its count of work, not a clock) growing in proportion to the input. The
// benchmark measures the time.

#include <gtest/gtest.h>

#include "conversion/parse/parse.h"
#include "markdown/parser.h"
#include "pathological.h"

namespace kimbet::markdown {
namespace {

void check_events(const Parsed& parsed, const std::string& name) {
  std::vector<TagKind> open;
  for (const Event& e : parsed.events) {
    ASSERT_LE(e.range.begin, e.range.end) << name;
    ASSERT_LE(e.range.end, parsed.source().size()) << name;
    if (e.kind == EventKind::Start) open.push_back(e.tag);
    if (e.kind == EventKind::End) {
      ASSERT_FALSE(open.empty()) << name;
      ASSERT_EQ(open.back(), e.tag) << name;
      open.pop_back();
    }
  }
  EXPECT_TRUE(open.empty()) << name;
  // Events stay in proportion to the input.
  EXPECT_LE(parsed.events.size(), 4 * parsed.source().size() + 16) << name;
}

TEST(Pathological, EveryClassAtEverySize) {
  for (const pathological::Input& input : pathological::inputs()) {
    for (std::size_t bytes : {1000, 10000, 100000}) {
      const std::string text = input.make(bytes);
      const std::string name = std::string(input.name) + " at " + std::to_string(bytes);
      check_events(parse(text, Options{}), name);
      check_events(parse(text, Options::all()), name);
    }
  }
}

// The parser's steps per byte of every input at three sizes, each four times the last:
// sixteen times the input may cost a little more per byte, never sixteen times.
void expect_linear_work(std::initializer_list<std::size_t> sizes) {
  for (const pathological::Input& input : pathological::inputs()) {
    double first = 0;
    for (std::size_t bytes : sizes) {
      const std::string text = input.make(bytes);
      const std::uint64_t before = steps();
      const Parsed parsed = parse_view(text, Options::all());
      const double per_byte =
          static_cast<double>(steps() - before) / static_cast<double>(text.size());
      if (first == 0) first = per_byte;
      EXPECT_LE(per_byte, 1.5 * first + 0.01) << input.name << " at " << bytes;
      EXPECT_LE(per_byte, 40.0) << input.name << " at " << bytes;
    }
  }
}

TEST(Pathological, WorkGrowsLinearlyUpTo160Kilobytes) {
  expect_linear_work({10000, 40000, 160000});
}

TEST(Pathological, WorkGrowsLinearlyUpTo1600Kilobytes) {
  expect_linear_work({100000, 400000, 1600000});
}

TEST(Pathological, ShapesComeOutWhole) {
  const std::size_t depth = 50000;
  std::string quotes;
  for (std::size_t i = 0; i < depth; ++i) quotes += "> ";
  Parsed parsed = parse(quotes + "a", Options{});
  std::size_t starts = 0;
  for (const Event& e : parsed.events) starts += e.is_start(TagKind::BlockQuote) ? 1 : 0;
  EXPECT_EQ(starts, depth);

  std::string brackets = std::string(depth, '[') + "a" + std::string(depth, ']');
  parsed = parse(brackets, Options{});
  ASSERT_EQ(parsed.events.size(), 3u);  // one paragraph of one text
  EXPECT_EQ(parsed.events[1].text.size(), brackets.size());
}

TEST(Pathological, ModelRefusesDeepNestingButReadsLongInputs) {
  std::vector<messages::Message> notices;
  std::string quotes;
  for (int i = 0; i < 10000; ++i) quotes += "> ";
  EXPECT_FALSE(conversion::model::parse(quotes + "a", notices).ok());
  for (const pathological::Input& input : pathological::inputs()) {
    std::string text = input.make(20000);
    Result<std::vector<conversion::model::Node>> nodes = conversion::model::parse(text, notices);
    if (!nodes.ok()) {
      EXPECT_EQ(nodes.error().message()->key(), "backend.limit") << input.name;
    }
  }
}

}  // namespace
}  // namespace kimbet::markdown
