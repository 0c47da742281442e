// The parser's own promises beyond the reference HTML: source ranges, how text events are
// split, the definitions table, and the extensions that the conformance suites do not
// cover.

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "markdown/parser.h"
#include "reference_html.h"

namespace kimbet::markdown {
namespace {

// The name is looked up by the tag's integer value, so this table must keep the order in which
// TagKind declares its members. A tag inserted there needs its name inserted at the same place
// here, or the later tags print under the wrong names.
const char* short_tag(TagKind tag) {
  static const char* const names[] = {"P",     "H",      "Quote", "Code", "Html", "List",
                                      "Item",  "Note",   "Table", "Head", "Row",  "Cell",
                                      "Em",    "Strong", "Del",   "Sup",  "Sub",  "Link",
                                      "Image", "Meta",   "Dl",    "Dt",   "Dd"};
  return names[static_cast<int>(tag)];
}

// Events in a compact form: "<P", "P>", leaves as Kind"text".
std::string shape(const Parsed& parsed) {
  // Indexed by the kind's integer value, so it must follow the order of EventKind. Start, End and
  // TaskListMarker take branches of their own below and do not read it; their slots only keep the
  // other indexes in step.
  static const char* const leaves[] = {"",   "",   "T",    "C",    "M",    "DM",  "H",
                                       "IH", "Fn", "Soft", "Hard", "Rule", "Task"};
  std::string out;
  for (const Event& e : parsed.events) {
    if (!out.empty()) out += ' ';
    if (e.kind == EventKind::Start) {
      // A start event's own text, such as a link's destination or a fence's info string, is not
      // printed. Two links that differ only in destination therefore have the same shape, and
      // tests that care read the event itself.
      out += std::string("<") + short_tag(e.tag);
    } else if (e.kind == EventKind::End) {
      out += std::string(short_tag(e.tag)) + ">";
    } else if (e.kind == EventKind::TaskListMarker) {
      out += e.checked ? "Task(x)" : "Task( )";
    } else {
      out += leaves[static_cast<int>(e.kind)];
      // Breaks and rules carry no text here and print as a bare word. Other text goes in raw, so a
      // code line shows its newline inside the quotes.
      if (!e.text.empty()) out += fmt::format("\"{}\"", e.text);
    }
  }
  return out;
}

// Without the second argument the extensions are on, which the Extensions cases rely on; tests of
// plain Markdown pass Options{} instead.
std::string shape(const std::string& text, const Options& options = Options::all()) {
  return shape(parse(text, options));
}

TEST(Parser, BackslashEscapesStartNewTextAtTheEscapedCharacter) {
  // The source is the seven bytes a\*b\\c. The backslashes at offsets 1 and 4 do the escaping and
  // fall in no text range, so the texts cover 0 to 1, 2 to 4 and 5 to 7, and each remains an
  // unbroken piece of the source.
  Parsed parsed = parse("a\\*b\\\\c", Options{});
  EXPECT_EQ(shape(parsed), "<P T\"a\" T\"*b\" T\"\\c\" P>");
  EXPECT_EQ(parsed.events[1].range, (Range{0, 1}));
  EXPECT_EQ(parsed.events[2].range, (Range{2, 4}));
  EXPECT_EQ(parsed.events[3].range, (Range{5, 7}));
}

TEST(Parser, RangesOfBlocksAndInlines) {
  const std::string text = "# Title\n\n> quote *em*\n> more\n\n- a\n- b\n";
  Parsed parsed = parse(text, Options{});
  // Gives the range of the first event that matches, or Range{} when there is none.
  auto find = [&](EventKind kind, TagKind tag) {
    for (const Event& e : parsed.events) {
      if (e.kind == kind && e.tag == tag) return e.range;
    }
    return Range{};
  };
  // Ranges are half open and a block's range takes in its last line ending: "# Title" is seven
  // bytes and the newline makes eight. The quote starts at 9, after the blank line, and its lines
  // of 13 and 7 bytes end it at 29.
  EXPECT_EQ(find(EventKind::Start, TagKind::Heading), (Range{0, 8}));
  EXPECT_EQ(find(EventKind::Start, TagKind::BlockQuote), (Range{9, 29}));
  Range em = find(EventKind::Start, TagKind::Emphasis);
  EXPECT_EQ(text.substr(em.begin, em.end - em.begin), "*em*");
  Range list = find(EventKind::Start, TagKind::List);
  EXPECT_EQ(text.substr(list.begin, list.end - list.begin), "- a\n- b\n");
  // The soft break sits at the line ending inside the quote.
  for (const Event& e : parsed.events) {
    // The range must begin at the newline itself and not at the "> " that opens the next line of
    // the quote.
    if (e.kind == EventKind::SoftBreak) {
      EXPECT_EQ(text[e.range.begin], '\n');
    }
  }
}

TEST(Parser, HtmlBlockLinesAndCodeLines) {
  // Every line of an HTML block is an event of its own that keeps its newline, and *a* stays
  // literal there.
  EXPECT_EQ(shape("<div>\n*a*\n</div>\n", Options{}),
            "<Html H\"<div>\n\" H\"*a*\n\" H\"</div>\n\" Html>");
  // The four columns of indent are stripped, and the last line gets a newline although the source
  // ends without one.
  EXPECT_EQ(shape("    a\n    b", Options{}), "<Code T\"a\n\" T\"b\n\" Code>");
  // The fence is not closed, so the code block ends with the quote around it; the "> " marker is
  // not part of the code text.
  EXPECT_EQ(shape("> ```\n> x\n", Options{}), "<Quote <Code T\"x\n\" Code> Quote>");
}

TEST(Parser, TightItemsHoldInlinesLooseItemsParagraphs) {
  EXPECT_EQ(shape("- a\n- b", Options{}), "<List <Item T\"a\" Item> <Item T\"b\" Item> List>");
  // The blank line between the items makes the whole list loose, so the first item and the last
  // both wrap their text in a paragraph.
  EXPECT_EQ(shape("- a\n\n- b", Options{}),
            "<List <Item <P T\"a\" P> Item> <Item <P T\"b\" P> Item> List>");
  EXPECT_EQ(shape("- [ ] a\n\n- [x] b"),
            "<List <Item <P Task( ) T\"a\" P> Item> <Item <P Task(x) T\"b\" P> Item> List>");
}

TEST(Parser, DefinitionsTable) {
  Parsed parsed = parse(
      "[Foo Bar]: /u%20v 'T'\n[foo bar]: /second\n[b]:\n  <x y>\n\n[foo  BAR] [b]", Options{});
  // An assertion and not an expectation, since the lines below index both entries. The source has
  // three definitions, but "foo bar" repeats "Foo Bar" apart from case, and the first one wins.
  ASSERT_EQ(parsed.definitions.size(), 2u);
  EXPECT_EQ(parsed.definitions[0].label, "Foo Bar");
  EXPECT_EQ(parsed.definitions[0].destination, "/u%20v");
  EXPECT_EQ(parsed.definitions[0].title, "T");
  // "[Foo Bar]:" is 10 bytes, the space and "/u%20v" bring it to 17, and the space and 'T' to 21.
  // Unlike a block's range, this one leaves out the line ending.
  EXPECT_EQ(parsed.definitions[0].range, (Range{0, 21}));
  // The destination is kept without its pointy brackets and with its space; the HTML writer is
  // what turns the space into %20.
  EXPECT_EQ(parsed.definitions[1].destination, "x y");
  EXPECT_EQ(testing::reference_html(parsed),
            "<p><a href=\"/u%20v\" title=\"T\">foo  BAR</a> <a href=\"x%20y\">b</a></p>\n");
  // Event 0 starts the paragraph, so event 1 starts the link. reference() gives the label as the
  // text spells it, with both spaces, not as the definition does.
  const Event& link = parsed.events[1];
  EXPECT_EQ(link.link_type, LinkType::Shortcut);
  EXPECT_EQ(link.reference(), "foo  BAR");
}

// The table of labels is kept by the thread from one parse to the next: what one parse
// defined must never resolve in a later one, however large the table grew.
TEST(Parser, DefinitionsLastOneParse) {
  std::string many;
  for (int i = 0; i < 5000; ++i) many += fmt::format("[l{}]: /u{}\n", i, i);
  // The order matters, since the cases run one after another on one thread. The first defines 5000
  // labels and the later ones use l0, l7, l8 and l4999 again without defining them, except l7
  // once. The others check that ẞ and ß both fold to ss, and that a label of blanks alone defines
  // nothing.
  const struct {
    std::string text;
    std::string html;
  } cases[] = {
      {many + "\n[l0] [L4999]", "<p><a href=\"/u0\">l0</a> <a href=\"/u4999\">L4999</a></p>\n"},
      {"[l0] [l4999]", "<p>[l0] [l4999]</p>\n"},
      {"[l7]: /new\n\n[l7] [l8]", "<p><a href=\"/new\">l7</a> [l8]</p>\n"},
      {"[ẞ Straße]: /fold\n\n[ss STRASSE]", "<p><a href=\"/fold\">ss STRASSE</a></p>\n"},
      {"[ \t]: /blank\n\n[ ]", "<p>[ \t]: /blank</p>\n<p>[ ]</p>\n"},
      {"[l7]", "<p>[l7]</p>\n"},
  };
  for (const auto& c : cases) {
    // Only the first 40 bytes go into the failure message, because the first case is thousands of
    // lines long.
    EXPECT_EQ(testing::reference_html(parse(c.text, Options{})), c.html) << c.text.substr(0, 40);
  }
}

TEST(Parser, LinkTypes) {
  auto type_of = [](const std::string& text) {
    Parsed parsed = parse(text, Options::all());
    for (const Event& e : parsed.events) {
      if (e.is_start(TagKind::Link) || e.is_start(TagKind::Image)) return e.link_type;
    }
    // Stands for "no link or image found". No expectation below asks for this value, so a missing
    // link fails the test.
    return LinkType::ShortcutUnknown;
  };
  EXPECT_EQ(type_of("[a](b)"), LinkType::Inline);
  EXPECT_EQ(type_of("[a][r]\n\n[r]: /u"), LinkType::Reference);
  EXPECT_EQ(type_of("[r][]\n\n[r]: /u"), LinkType::Collapsed);
  EXPECT_EQ(type_of("![r]\n\n[r]: /u"), LinkType::Shortcut);
  EXPECT_EQ(type_of("<https://x.y>"), LinkType::Autolink);
  EXPECT_EQ(type_of("<a@b.cd>"), LinkType::Email);
  EXPECT_EQ(type_of("[[Page]]"), LinkType::WikiLink);
}

// The Markdown is parsed with all extensions on, and events is the text that shape() must give for
// it.
struct Case {
  const char* markdown;
  const char* events;
};

class Extensions : public ::testing::TestWithParam<Case> {};

TEST_P(Extensions, Parse) {
  EXPECT_EQ(shape(GetParam().markdown), GetParam().events);
}

// In the first table case the delimiter row sets two columns: the row |1| is filled up with an
// empty cell, and |1|2|3| loses its third. The escaped pipe starts a new text, as other escapes
// do. A "---" followed by a blank line opens no front matter, hence the two rules.
INSTANTIATE_TEST_SUITE_P(
    Parser, Extensions,
    ::testing::Values(
        // Footnotes stand where they are written and are referenced defined or not.
        Case{"x[^1] y[^nope]\n\n[^1]: a\n    b\n\nz",
             "<P T\"x\" Fn\"1\" T\" y\" Fn\"nope\" P> <Note <P T\"a\" Soft T\"b\" P> Note> <P "
             "T\"z\" P>"},
        Case{"[^a]: one\n[^b]: two", "<Note <P T\"one\" P> Note> <Note <P T\"two\" P> Note>"},
        // Strikethrough, super- and subscript.
        Case{"~~s~~ ~sub~ ^sup^ ~~~x~~~",
             "<P <Del T\"s\" Del> T\" \" <Sub T\"sub\" Sub> T\" \" <Sup T\"sup\" Sup> T\" "
             "~~~x~~~\" P>"},
        // Math: inline and display, not across a space after the opener or before the closer.
        Case{"$a$ $ b $ $5 and $6 $$\nc\n$$", "<P M\"a\" T\" $ b $ $5 and $6 \" DM\"\nc\n\" P>"},
        Case{"`$x$` \\$y$", "<P C\"$x$\" T\" \" T\"$y$\" P>"},
        // Smart punctuation.
        Case{"\"a\" 'b' it's -- --- ...",
             "<P T\"\xE2\x80\x9C\" T\"a\" T\"\xE2\x80\x9D\" T\" \" T\"\xE2\x80\x98\" T\"b\" "
             "T\"\xE2\x80\x99\" T\" it\" T\"\xE2\x80\x99\" T\"s \" T\"\xE2\x80\x93\" T\" \" "
             "T\"\xE2\x80\x94\" T\" \" T\"\xE2\x80\xA6\" P>"},
        // Heading attributes.
        Case{"# Title {#main .wide data-x=1 hidden}", "<H T\"Title\" H>"},
        // Definition lists, tight and loose.
        Case{"Term\n: one\n: two", "<Dl <Dt T\"Term\" Dt> <Dd T\"one\" Dd> <Dd T\"two\" Dd> Dl>"},
        Case{"A\n: x\n\nB\n: y",
             "<Dl <Dt T\"A\" Dt> <Dd <P T\"x\" P> Dd> <Dt T\"B\" Dt> <Dd <P T\"y\" P> Dd> Dl>"},
        // Alerts.
        Case{"> [!warning]\n> careful", "<Quote <P T\"careful\" P> Quote>"},
        Case{"> [!NOTE] inline\n", "<Quote <P T\"[!NOTE] inline\" P> Quote>"},
        // Wiki links.
        Case{"[[Page Name]] [[p|shown]] ![[pic.png]] [[]] [[a\nb]]",
             "<P <Link T\"Page Name\" Link> T\" \" <Link T\"shown\" Link> T\" \" <Image "
             "T\"pic.png\" Image> T\" [[]] [[a\" Soft T\"b]]\" P>"},
        // Front matter.
        Case{"---\ntitle: x\n---\nbody", "<Meta T\"title: x\n\" Meta> <P T\"body\" P>"},
        Case{"+++\na = 1\n+++\n", "<Meta T\"a = 1\n\" Meta>"}, Case{"---\n\n---\n", "Rule Rule"},
        // Tables: escaped pipes, short and long rows, alignment.
        Case{"|a|b\\|c|\n|:-|-:|\n|1|\n|1|2|3|",
             "<Table <Head <Cell T\"a\" Cell> <Cell T\"b\" T\"|c\" Cell> Head> <Row <Cell T\"1\" "
             "Cell> <Cell Cell> Row> <Row <Cell T\"1\" Cell> <Cell T\"2\" Cell> Row> Table>"},
        Case{"para\n|a|\n|-|\n|b|",
             "<P T\"para\" P> <Table <Head <Cell T\"a\" Cell> Head> <Row <Cell T\"b\" Cell> Row> "
             "Table>"}));

// Covers the data that shape() leaves out: what an event carries besides its kind, tag and text.
TEST(Parser, ExtensionData) {
  Parsed heading = parse("# Title {#main .wide data-x=1 hidden}", Options::all());
  const Event& h = heading.events[0];
  EXPECT_EQ(h.heading_id(), "main");
  ASSERT_EQ(h.classes().size(), 1u);
  EXPECT_EQ(h.classes()[0], "wide");
  ASSERT_EQ(h.attributes().size(), 2u);
  EXPECT_EQ(h.attributes()[0].name, "data-x");
  EXPECT_EQ(h.attributes()[0].value, "1");
  // "hidden" is written without an equals sign, so it has no value at all, which differs from an
  // empty one.
  EXPECT_FALSE(h.attributes()[1].value.has_value());

  Parsed alert = parse("> [!Caution]\n> x", Options::all());
  EXPECT_EQ(alert.events[0].alert, Alert::Caution);
  EXPECT_EQ(parse("> [!Caution]\n> x", Options{}).events[0].alert, Alert::None);

  Parsed wiki = parse("[[target|text]]", Options::all());
  // The link's start event holds the target, while the words after the pipe become the text inside
  // the link.
  EXPECT_EQ(wiki.events[1].text, "target");
  EXPECT_TRUE(wiki.events[1].has_pothole);

  Parsed table = parse("|a|b|c|\n|:-:|-:|-|", Options::all());
  // Copied into a vector because a span has no equality operator to compare with.
  EXPECT_EQ(std::vector<Alignment>(table.events[0].alignments().begin(),
                                   table.events[0].alignments().end()),
            (std::vector<Alignment>{Alignment::Center, Alignment::Right, Alignment::None}));

  Parsed list = parse("7) a", Options{});
  EXPECT_TRUE(list.events[0].ordered);
  EXPECT_EQ(list.events[0].start(), 7u);

  Parsed code = parse("~~~ rust  extra\nx\n~~~", Options{});
  EXPECT_TRUE(code.events[0].fenced);
  // The blanks around the info string are trimmed, but the two spaces inside it stay.
  EXPECT_EQ(code.events[0].text, "rust  extra");
}

TEST(Parser, NulBecomesReplacementCharacter) {
  // The length is given because the constructor from a plain C string would stop at the NUL.
  std::string text("a\0b", 3);
  Parsed parsed = parse(text, Options{});
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape before it.
  EXPECT_EQ(parsed.events[1].text,
            "a\xEF\xBF\xBD"
            "b");
  // The range counts the three source bytes although the text has five, so this text cannot be cut
  // out of the source by its range.
  EXPECT_EQ(parsed.events[1].range, (Range{0, 3}));
}

}  // namespace
}  // namespace kimbet::markdown
