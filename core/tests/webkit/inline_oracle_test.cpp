// The browser as the inliner's oracle: a page holding every element kind the renderer
// makes is loaded with its style sheet, then inlined and loaded with no sheet at all; the
// computed styles of every element of the article agree for every property the inliner
// wrote. Lengths agree when their numbers differ by at most 0.05 px (the inliner writes
// points with four decimals), everything else must be equal.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "conversion/html/body.h"
#include "conversion/html/sheet.h"
#include "conversion/parse/parse.h"
#include "publish/dom/style.h"
#include "publish/dom/walk.h"
#include "publish/dom/write.h"
#include "publish/inline/inliner.h"
#include "publish/inline/prepare.h"
#include "publish/preset/looks.h"
#include "publish/preset/preset.h"
#include "webkit/desktop.h"
#include "webkit/page_view.h"

namespace kimbet::publish::inline_ {
namespace {

constexpr std::string_view kMarkdown = R"(# One

A paragraph with *emphasis*, **strong**, ~~struck~~, `code`, [a link](https://example.org)
and a note[^1], <u>under</u>, <mark>marked</mark>, H<sub>2</sub>O and x<sup>2</sup>.

## Two

### Three

#### Four

##### Five

###### Six

<h3 class="wx-h4">A fourth level as the destination writes it</h3>

> A quote
> over two lines.
>
> Its second paragraph.

> [!NOTE]
> An alert.

> [!WARNING]
> Another.

- one
- two
  - nested
    1. deeper

1. first
2. second

- [ ] to do
- [x] done

| Left | Right | Centre |
|:-----|------:|:------:|
| 1    | 2     | 3      |
| four | five  | six    |

```js
const a = 1;
```

---

![a picture](data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==)

[^1]: The note.
)";

std::string article_body() {
  std::vector<messages::Message> notices;
  auto nodes = conversion::model::parse(kMarkdown, notices);
  EXPECT_TRUE(nodes.ok());
  return "<section data-kimbet=\"\">" + conversion::html::body(*nodes) + "</section>";
}

// The boxes around the article, the same in both pages (they are no text styles, which the
// inliner copies), so that lengths resolved against them agree.
constexpr std::string_view kBox = "margin:0;padding:0;border:0;width:700px;max-width:none";

std::string page(std::string_view sheet, std::string_view article) {
  return fmt::format(
      "<!doctype html><html lang=\"en\" style=\"{0}\"><head><style>{1}</style></head>"
      "<body style=\"{0}\"><article style=\"{0}\">{2}</article></body></html>",
      kBox, sheet, article);
}

// Used sizes come from the layout, and the sheets' box-sizing (which prepare drops, as
// destinations ignore it) changes what they report; they are compared only on the
// elements that declare them.
bool used_size(const std::string& property) {
  return property == "width" || property == "height";
}

// A value that prepare drops as the destination's default, and that default.
bool dropped_default(const std::string& property, const std::string& with_sheet,
                     const std::string& inlined) {
  return property == "font-variant-numeric" && with_sheet == "proportional-nums" &&
         inlined == "normal";
}

// The computed value of each property on each element of the article: a row per element,
// its tag first.
nlohmann::json computed(const std::string& html, const std::vector<std::string>& properties) {
  tests::PageView view(html);
  return view.evaluate("(() => { const properties = " + nlohmann::json(properties).dump() +
                       "; return Array.from(document.querySelectorAll('article *'), (e) => {"
                       " const style = getComputedStyle(e);"
                       " return [e.tagName, ...properties.map((p) => style.getPropertyValue(p))];"
                       "}); })()");
}

// Whether two computed values agree: the same text around their numbers, and numbers no
// more than 0.05 apart.
bool agree(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  auto number_at = [](const std::string& text, std::size_t& at) {
    std::size_t end = at;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                 text[end] == '.' || (end == at && text[end] == '-'))) {
      ++end;
    }
    if (end == at || (end == at + 1 && text[at] == '-')) return std::optional<double>();
    const double value = std::stod(text.substr(at, end - at));
    at = end;
    return std::optional<double>(value);
  };
  while (i < a.size() && j < b.size()) {
    std::size_t ai = i;
    std::size_t bj = j;
    const auto x = number_at(a, ai);
    const auto y = number_at(b, bj);
    if (x && y) {
      if (std::abs(*x - *y) > 0.05) return false;
      i = ai;
      j = bj;
    } else if (a[i] == b[j]) {
      ++i;
      ++j;
    } else {
      return false;
    }
  }
  return i == a.size() && j == b.size();
}

// The sheet with and without inlining gives every element the same computed style.
void expect_same_look(std::string_view name, const std::string& sheet,
                      const preset::Preset& preset) {
  const std::string body = article_body();
  const dom::Nodes inlined = inline_(body, prepare(sheet, "en", body), "en", preset);
  std::set<std::string> written;
  std::vector<std::set<std::string>> declared;  // by element, in document order
  dom::each(inlined, [&](const dom::Element& element) {
    declared.emplace_back();
    for (const auto& [property, value] : dom::declarations(element.attr("style").value_or(""))) {
      written.insert(property);
      declared.back().insert(property);
    }
  });
  written.erase("content");
  if (preset.theme.fonts == preset::Fonts::System) written.erase("font-family");
  const std::vector<std::string> properties(written.begin(), written.end());
  ASSERT_GT(properties.size(), 10u) << name;

  std::string inlined_html;
  dom::serialize(inlined, false, inlined_html);
  const nlohmann::json styled = computed(page(sheet, body), properties);
  const nlohmann::json plain = computed(page("", inlined_html), properties);
  ASSERT_TRUE(styled.is_array()) << styled;
  ASSERT_EQ(styled.size(), plain.size()) << name;
  ASSERT_EQ(styled.size(), declared.size()) << name;
  std::size_t differences = 0;
  for (std::size_t row = 0; row < styled.size(); ++row) {
    ASSERT_EQ(styled[row][0], plain[row][0]) << name << " element " << row;
    for (std::size_t column = 1; column < styled[row].size(); ++column) {
      const std::string& property = properties[column - 1];
      if (used_size(property) && !declared[row].contains(property)) continue;
      const std::string a = styled[row][column];
      const std::string b = plain[row][column];
      if (agree(a, b) || dropped_default(properties[column - 1], a, b)) continue;
      ++differences;
      ADD_FAILURE() << name << ": " << styled[row][0].get<std::string>() << " (element " << row
                    << ") " << properties[column - 1] << ": with the sheet \"" << a
                    << "\", inlined \"" << b << "\"";
    }
    if (differences > 20) return;
  }
}

class InlineOracle : public tests::DesktopTest {};

TEST_F(InlineOracle, EveryLookAgreesWithTheBrowser) {
  preset::Preset preset = *preset::PRESETS.find("wechat");
  preset.theme.fonts = preset::Fonts::Inherit;
  const std::string base = conversion::html::stylesheet({}, 2, "");
  for (const preset::Look& look : preset::LOOKS()) {
    expect_same_look(look.name, base + std::string(look.sheet), preset);
  }
}

TEST_F(InlineOracle, EveryPresetsBaseSheetAgreesWithTheBrowser) {
  const std::string base = conversion::html::stylesheet({}, 2, "");
  for (const preset::Preset& preset : preset::PRESETS) {
    if (preset.output != preset::Output::Html || !preset.inline_styles) continue;
    std::string sheet = base;
    if (preset.theme.palette.kind == preset::Palette::Kind::Named) {
      sheet += std::string(preset::theme(preset.theme.palette.named).value_or(""));
    }
    expect_same_look(preset.id, sheet, preset);
  }
}

}  // namespace
}  // namespace kimbet::publish::inline_
