/*
 * Turns a finished export into the bytes of an HWPX package, a zip of mostly XML parts that are
 * each built by appending to a string. Control starts in build, which adds the parts in a fixed
 * order and learns of a failure only when the zip is finished. Fonts, character and paragraph
 * properties get their index in the header's tables as id, while border fills, the bullet and the
 * numberings have ids fixed here. The section and style markup arrives already written with those
 * ids, so the tables must be complete and keep their order before build is called.
 */
#include "conversion/hwpx_package/package.h"

#include "conversion/archive/archive.h"
#include "conversion/hwpx_package/text.h"

namespace kimbet::conversion::hwpx_package {
namespace {

// The namespaces as the OWPML standard (KS X 6101) publishes them under
// http://www.hancom.co.kr/, with Dublin Core's element set 1.1, the IDPF's 2007 package and
// OPS namespaces, W3C's RDF syntax and OASIS's OpenDocument URNs.
constexpr std::string_view kHancom = "http://www.hancom.co.kr/";
// Must equal the URI that namespace_set declares for hwpunitchar, since para_properties names it
// as the condition of its hp:case.
constexpr std::string_view kUnitCharNamespace = "http://www.hancom.co.kr/hwpml/2016/HwpUnitChar";
// Ends in a hash sign so that container_rdf can append a kind such as HeaderFile directly.
constexpr std::string_view kPackageMeta = "http://www.hancom.co.kr/hwpml/2016/meta/pkg#";
constexpr std::string_view kConfigNamespace = "urn:oasis:names:tc:opendocument:xmlns:config:1.0";

std::string namespace_set() {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kSet = {{
      {"ha", "hwpml/2011/app"},
      {"hp", "hwpml/2011/paragraph"},
      {"hp10", "hwpml/2016/paragraph"},
      {"hs", "hwpml/2011/section"},
      {"hc", "hwpml/2011/core"},
      {"hh", "hwpml/2011/head"},
      {"hhs", "hwpml/2011/history"},
      {"hm", "hwpml/2011/master-page"},
      {"hpf", "schema/2011/hpf"},
      {"dc", "http://purl.org/dc/elements/1.1/"},
      {"opf", "http://www.idpf.org/2007/opf/"},
      {"ooxmlchart", "hwpml/2016/ooxmlchart"},
      {"hwpunitchar", "hwpml/2016/HwpUnitChar"},
      {"epub", "http://www.idpf.org/2007/ops"},
      {"config", kConfigNamespace},
  }};
  // Each declaration begins with a space, so the result can follow an element name directly.
  std::string out;
  for (const auto& [prefix, uri] : kSet) {
    out += " xmlns:";
    out += prefix;
    out += "=\"";
    // Entries relative to the common base get it put in front, while full URIs and URNs stay as
    // they are. A new entry with another scheme would need its own test here.
    if (!uri.starts_with("http") && !uri.starts_with("urn")) out += kHancom;
    out += uri;
    out += '"';
  }
  return out;
}

// The root element's start tag with the namespace set, then `attributes` as written.
void open_root(std::string& out, std::string_view name, std::string_view attributes = {}) {
  out += kDeclaration;
  out += '<';
  out += name;
  out += namespace_set();
  out += attributes;
  out += '>';
}

std::array<std::string, kSlots> all_seven(std::string_view value) {
  std::array<std::string, kSlots> values;
  values.fill(std::string(value));
  return values;
}

// The fonts of each slot.
void font_faces(std::string& out, const Header& header) {
  open(out, "hh:fontfaces", {{"itemCnt", kSlots}});
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    const std::vector<Font>& fonts = header.fonts[slot];
    open(out, "hh:fontface", {{"lang", kSlotNames[slot]}, {"fontCnt", fonts.size()}});
    // Ids restart at 0 in each slot, so the same number can mean different faces in different
    // slots. This is why a character property refers to fonts by one id per slot.
    for (std::size_t id = 0; id < fonts.size(); ++id) {
      open(out, "hh:font",
           {{"id", id},
            {"face", escape_attribute(fonts[id].face)},
            {"type", "TTF"},
            {"isEmbedded", "0"}});
      // A font without a substitute gets no hh:substFont at all, rather than one with an empty
      // face.
      if (!fonts[id].substitute.empty()) {
        leaf(out, "hh:substFont",
             {{"face", escape_attribute(fonts[id].substitute)},
              {"type", "TTF"},
              {"isEmbedded", "0"},
              {"binaryItemIDRef", ""}});
      }
      // The same type description is written for each font, whatever its face, so it says nothing
      // about the actual design.
      leaf(out, "hh:typeInfo",
           {{"familyType", "FCAT_GOTHIC"},
            {"weight", "6"},
            {"proportion", "4"},
            {"contrast", "0"},
            {"strokeVariation", "1"},
            {"armStyle", "1"},
            {"letterform", "1"},
            {"midline", "1"},
            {"xHeight", "1"}});
      close(out, "hh:font");
    }
    close(out, "hh:fontface");
  }
  close(out, "hh:fontfaces");
}

// Other code refers to these fills by bare number: char_properties uses 2, and para_properties
// gives 6 and 7 special offsets. Renumbering one means changing those places too, and itemCnt has
// to match the number of calls below. Sides are given as left, right, top, bottom, which puts the
// rule of 5 at the bottom and the bar of 6 on the left.
void border_fills(std::string& out) {
  constexpr Side kNone{"NONE", "0.1 mm", "#000000"};
  constexpr Side kCell{"SOLID", "0.12 mm", "#BFBFBF"};
  constexpr Side kRule{"SOLID", "0.4 mm", "#BFBFBF"};
  constexpr Side kBar{"SOLID", "0.7 mm", "#D9D9D9"};
  open(out, "hh:borderFills", {{"itemCnt", 7}});
  write_border_fill(out, 1, {kNone, kNone, kNone, kNone}, {});         // the page: no border
  // The text "none" is not the same as an empty fill: it writes a brush whose face colour is none,
  // while an empty fill writes no brush.
  write_border_fill(out, 2, {kNone, kNone, kNone, kNone}, "none");     // ordinary text
  write_border_fill(out, 3, {kCell, kCell, kCell, kCell}, {});         // tables and body cells
  write_border_fill(out, 4, {kCell, kCell, kCell, kCell}, "#E9EFEB");  // head cells
  write_border_fill(out, 5, {kNone, kNone, kNone, kRule}, {});         // thematic breaks
  write_border_fill(out, 6, {kBar, kNone, kNone, kNone}, {});          // the quote bar
  write_border_fill(out, 7, {kNone, kNone, kNone, kNone}, "#F5F5F5");  // code
  close(out, "hh:borderFills");
}

void char_properties(std::string& out, const Header& header) {
  // These two attribute lists are the same for each record, so they are built once, on the first
  // call, and reused.
  static const std::string kHundreds = language_attributes(all_seven("100"));
  static const std::string kZeros = language_attributes(all_seven("0"));
  open(out, "hh:charProperties", {{"itemCnt", header.chars.size()}});
  for (std::size_t id = 0; id < header.chars.size(); ++id) {
    const Char& record = header.chars[id];
    // The id is the record's index, which is what the runs' charPrIDRef refers to. Reordering or
    // removing records after the section is written would give the text other properties.
    open(out, "hh:charPr",
         {{"id", id},
          {"height", record.height},
          {"textColor", record.text_color},
          {"shadeColor", record.shade.empty() ? std::string_view("none") : record.shade},
          {"useFontSpace", "0"},
          {"useKerning", "0"},
          {"symMark", record.mark},
          {"borderFillIDRef", "2"}});
    std::array<std::string, kSlots> fonts;
    for (std::size_t slot = 0; slot < kSlots; ++slot)
      fonts[slot] = std::to_string(record.fonts[slot]);
    // language_attributes returns finished attribute text, so these elements are put together by
    // hand instead of through leaf.
    out += "<hh:fontRef " + language_attributes(fonts) + "/>";
    out += "<hh:ratio " + kHundreds + "/>";
    out += "<hh:spacing " + kZeros + "/>";
    out += "<hh:relSz " + kHundreds + "/>";
    out += "<hh:offset " + kZeros + "/>";
    // Italic, bold and superscript are switched on by the element's presence. Underline and
    // strikeout are written in any case and switched off by NONE.
    if (record.italic) leaf(out, "hh:italic");
    if (record.bold) leaf(out, "hh:bold");
    // The line takes the text's colour, which makes a link's underline blue like its text.
    leaf(out, "hh:underline",
         {{"type", record.underline ? "BOTTOM" : "NONE"},
          {"shape", "SOLID"},
          {"color", record.text_color}});
    leaf(out, "hh:strikeout",
         {{"shape", record.strikeout ? "SOLID" : "NONE"}, {"color", "#000000"}});
    leaf(out, "hh:outline", {{"type", "NONE"}});
    leaf(out, "hh:shadow",
         {{"type", "NONE"}, {"color", "#C0C0C0"}, {"offsetX", "10"}, {"offsetY", "10"}});
    if (record.superscript) leaf(out, "hh:supscript");
    close(out, "hh:charPr");
  }
  close(out, "hh:charProperties");
}

// The number format of a template's numbering kind.
std::string_view number_format(std::string_view kind) {
  // Six counting kinds share IDEOGRAPH, so the differences between them are not kept in the
  // output.
  constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kFormats = {{
      {"ganada", "HANGUL_SYLLABLE"},
      {"chosung", "HANGUL_JAMO"},
      {"upperRoman", "ROMAN_CAPITAL"},
      {"lowerRoman", "ROMAN_SMALL"},
      {"upperLetter", "LATIN_CAPITAL"},
      {"lowerLetter", "LATIN_SMALL"},
      {"decimalEnclosedCircle", "CIRCLED_DIGIT"},
      {"chineseCounting", "IDEOGRAPH"},
      {"chineseCountingThousand", "IDEOGRAPH"},
      {"taiwaneseCounting", "IDEOGRAPH"},
      {"taiwaneseCountingThousand", "IDEOGRAPH"},
      {"ideographTraditional", "IDEOGRAPH"},
      {"ideographLegalTraditional", "IDEOGRAPH"},
  }};
  for (const auto& [name, format] : kFormats) {
    if (name == kind) return format;
  }
  // Kinds outside the table, plain decimal among them, are numbered with ordinary digits.
  return "DIGIT";
}

void numberings(std::string& out, const Input& input) {
  struct Default {
    std::string_view format;
    std::string_view text;
    bool checkable;
  };
  // Markers for outline levels the template doesn't define. A caret followed by a level number
  // stands for that level's current number, so "^3)" shows as 1), 2) and so on. The last two
  // levels have no text and get an empty hh:paraHead.
  constexpr std::array<Default, 10> kOutline = {{
      {"DIGIT", "^1.", false},
      {"HANGUL_SYLLABLE", "^2.", false},
      {"DIGIT", "^3)", false},
      {"HANGUL_SYLLABLE", "^4)", false},
      {"DIGIT", "(^5)", false},
      {"HANGUL_SYLLABLE", "(^6)", false},
      {"CIRCLED_DIGIT", "^7", true},
      {"CIRCLED_HANGUL_SYLLABLE", "^8", true},
      {"HANGUL_JAMO", "", false},
      {"ROMAN_SMALL", "", true},
  }};
  // One numbering for the outline plus one for each ordered list.
  open(out, "hh:numberings", {{"itemCnt", 1 + input.list_starts.size()}});
  open(out, "hh:numbering", {{"id", "1"}, {"start", "0"}});
  for (std::size_t k = 0; k < kOutline.size(); ++k) {
    // The template's levels replace the defaults one by one from the top: with three given, levels
    // 4 to 10 keep the defaults. Template entries past the tenth are not read.
    if (k < input.numbering.size()) {
      const auto& [kind, format] = input.numbering[k];
      std::string text = format;
      for (char& c : text) {
        // Templates mark a level's number with a percent sign and the header with a caret, so
        // "%1." becomes "^1.". The input is const, hence the copy in text.
        if (c == '%') c = '^';
      }
      write_para_head(out, {1, k + 1, number_format(kind), text, false});
    } else {
      write_para_head(out, {1, k + 1, kOutline[k].format, kOutline[k].text, kOutline[k].checkable});
    }
  }
  close(out, "hh:numbering");
  for (std::size_t i = 0; i < input.list_starts.size(); ++i) {
    // Id 1 belongs to the outline, so the first ordered list gets 2, the second 3. The numbering
    // id in a list paragraph's heading has to follow the same count.
    open(out, "hh:numbering", {{"id", i + 2}, {"start", "1"}});
    // A list nested in others numbers its items at the level of its own depth, not at level 1.
    // Giving all seven levels the list's start makes it begin correctly wherever it lies. Seven is
    // also the deepest nesting that blocks accepts.
    for (std::uint64_t level = 1; level <= 7; ++level) {
      // Level 3 gives "^3.", so an item shows its own number without those of the lists around it.
      const std::string text = std::string("^").append(std::to_string(level)).append(".");
      write_para_head(out, {input.list_starts[i], level, "DIGIT", text, false});
    }
    close(out, "hh:numbering");
  }
  close(out, "hh:numberings");
}

void bullets(std::string& out) {
  open(out, "hh:bullets", {{"itemCnt", "1"}});
  // The single bullet serves bulleted lists at each depth and has the id 1 that Context uses for
  // them. Nested lists therefore differ by indent, not by character.
  open(out, "hh:bullet", {{"id", "1"}, {"char", "•"}, {"useImage", "0"}});
  leaf(out, "hh:paraHead",
       {{"level", "0"},
        {"align", "LEFT"},
        {"useInstWidth", "0"},
        {"autoIndent", "1"},
        {"widthAdjust", "0"},
        {"textOffsetType", "PERCENT"},
        {"textOffset", "50"},
        {"numFormat", "DIGIT"},
        {"charPrIDRef", "4294967295"},
        {"checkable", "0"}});
  close(out, "hh:bullet");
  close(out, "hh:bullets");
}

// hh:margin and hh:lineSpacing, the margins multiplied by `scale`.
void spacing(std::string& out, const Para& record, std::int64_t scale) {
  open(out, "hh:margin");
  // The scale is 64 bits wide, so the products are too and doubling can't overflow. A left margin
  // of 2400 is written as 2400 with scale 1 and as 4800 with scale 2.
  const std::array<std::pair<std::string_view, std::int64_t>, 5> kMargins = {{
      {"hc:intent", record.indent * scale},
      {"hc:left", record.left * scale},
      {"hc:right", 0},
      {"hc:prev", record.before * scale},
      {"hc:next", record.after * scale},
  }};
  for (const auto& [name, value] : kMargins)
    leaf(out, name, {{"value", value}, {"unit", "HWPUNIT"}});
  close(out, "hh:margin");
  // The line spacing is not scaled: both branches of the switch carry the same value. It may be a
  // percentage, which doubling would turn into a different spacing.
  leaf(out, "hh:lineSpacing",
       {{"type", record.line_type}, {"value", record.line_value}, {"unit", "HWPUNIT"}});
}

void para_properties(std::string& out, const Header& header) {
  open(out, "hh:paraProperties", {{"itemCnt", header.paras.size()}});
  for (std::size_t id = 0; id < header.paras.size(); ++id) {
    const Para& record = header.paras[id];
    // As with characters, the index is the id that a paragraph's paraPrIDRef names.
    open(out, "hh:paraPr",
         {{"id", id},
          {"tabPrIDRef", "0"},
          {"condense", "0"},
          {"fontLineHeight", "0"},
          {"snapToGrid", "1"},
          {"suppressLineNumbers", "0"},
          {"checked", "0"},
          {"textDir", "LTR"}});
    leaf(out, "hh:align", {{"horizontal", record.align}, {"vertical", "BASELINE"}});
    // For a list item, idRef selects the numbering or bullet and level the depth, counted from 0.
    // The hh:paraHead levels in numberings count from 1.
    leaf(out, "hh:heading",
         {{"type", record.heading}, {"idRef", record.heading_id}, {"level", record.heading_level}});
    leaf(out, "hh:breakSetting",
         {{"breakLatinWord", record.break_latin},
          {"breakNonLatinWord", record.break_non_latin},
          {"widowOrphan", "0"},
          {"keepWithNext", record.keep_next ? 1 : 0},
          {"keepLines", "0"},
          {"pageBreakBefore", "0"},
          {"lineWrap", "BREAK"}});
    leaf(out, "hh:autoSpacing", {{"eAsianEng", "0"}, {"eAsianNum", "0"}});
    // Readers that know character units take the case; the others the default, which
    // states the margins in their doubled units.
    open(out, "hp:switch");
    // Scale 1 belongs to this case and 2 to the default. Swapping them would halve the margins for
    // some readers and double them for others.
    open(out, "hp:case", {{"hp:required-namespace", kUnitCharNamespace}});
    spacing(out, record, 1);
    close(out, "hp:case");
    open(out, "hp:default");
    spacing(out, record, 2);
    close(out, "hp:default");
    close(out, "hp:switch");
    // 6 and 7 are the quote bar and the code background from border_fills.
    const bool bar = record.border_fill == 6;
    const bool code = record.border_fill == 7;
    // The bar stands 850 (8.5 points) from the text, on the left only, and the code background
    // reaches 283 beyond it on both sides. Both ask to be connected, so that consecutive
    // paragraphs show one continuous bar or panel.
    leaf(out, "hh:border",
         {{"borderFillIDRef", record.border_fill},
          {"offsetLeft", bar    ? 850
                         : code ? 283
                                : 0},
          {"offsetRight", code ? 283 : 0},
          {"offsetTop", "0"},
          {"offsetBottom", "0"},
          {"connect", bar || code ? 1 : 0},
          {"ignoreMargin", "0"}});
    close(out, "hh:paraPr");
  }
  close(out, "hh:paraProperties");
}

std::string header_file(const Input& input) {
  std::string out;
  // secCnt states one section, matching the single section0.xml that build adds.
  open_root(out, "hh:head", " version=\"1.5\" secCnt=\"1\"");
  leaf(out, "hh:beginNum",
       {{"page", "1"},
        {"footnote", "1"},
        {"endnote", "1"},
        {"pic", "1"},
        {"tbl", "1"},
        {"equation", "1"}});
  open(out, "hh:refList");
  font_faces(out, input.header);
  border_fills(out);
  char_properties(out, input.header);
  open(out, "hh:tabProperties", {{"itemCnt", "1"}});
  leaf(out, "hh:tabPr", {{"id", "0"}, {"autoTabLeft", "0"}, {"autoTabRight", "0"}});
  close(out, "hh:tabProperties");
  numberings(out, input);
  bullets(out);
  para_properties(out, input.header);
  // Inserted as it is, without escaping. The styles refer to character and paragraph properties by
  // id, so they have to be made against the same header tables as written above.
  out += input.styles;
  close(out, "hh:refList");
  open(out, "hh:compatibleDocument", {{"targetProgram", "HWP201X"}});
  leaf(out, "hh:layoutCompatibility");
  close(out, "hh:compatibleDocument");
  open(out, "hh:docOption");
  leaf(out, "hh:linkinfo", {{"path", ""}, {"pageInherit", "0"}, {"footnoteInherit", "0"}});
  close(out, "hh:docOption");
  leaf(out, "hh:trackchageConfig", {{"flags", "56"}});
  close(out, "hh:head");
  return out;
}

std::string section_file(std::string_view section) {
  std::string out;
  open_root(out, "hs:sec");
  // The section is finished markup and is not escaped here. Its prefixes, such as hp, are declared
  // only by the root element, so it isn't well-formed XML on its own.
  out += section;
  close(out, "hs:sec");
  return out;
}

std::string version_file() {
  std::string out(kDeclaration);
  leaf(out, "hv:HCFVersion",
       {{"xmlns:hv", "http://www.hancom.co.kr/hwpml/2011/version"},
        {"tagetApplication", "WORDPROCESSOR"},
        {"major", "5"},
        {"minor", "1"},
        {"micro", "1"},
        {"buildNumber", "0"},
        {"os", "1"},
        {"xmlVersion", "1.5"},
        {"application", "Kimbet"},
        {"appVersion", "0.5.1"}});
  return out;
}

std::string settings_file() {
  std::string out(kDeclaration);
  open(
      out, "ha:HWPApplicationSetting",
      {{"xmlns:ha", "http://www.hancom.co.kr/hwpml/2011/app"}, {"xmlns:config", kConfigNamespace}});
  leaf(out, "ha:CaretPosition", {{"listIDRef", "0"}, {"paraIDRef", "0"}, {"pos", "0"}});
  close(out, "ha:HWPApplicationSetting");
  return out;
}

std::string container_rdf() {
  // Held as a string because a string_view can't be joined with + when the kinds are appended.
  const std::string type = std::string(kPackageMeta);
  std::string out(kDeclaration);
  open(out, "rdf:RDF", {{"xmlns:rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"}});
  // Writes two statements for a part: that the package contains it, and what kind of part it is.
  // The file has to be the exact path under which build adds it.
  const auto part = [&](std::string_view file, std::string_view kind) {
    open(out, "rdf:Description", {{"rdf:about", ""}});
    leaf(out, "ns0:hasPart", {{"xmlns:ns0", kPackageMeta}, {"rdf:resource", file}});
    close(out, "rdf:Description");
    open(out, "rdf:Description", {{"rdf:about", file}});
    leaf(out, "rdf:type", {{"rdf:resource", type + std::string(kind)}});
    close(out, "rdf:Description");
  };
  part("Contents/header.xml", "HeaderFile");
  part("Contents/section0.xml", "SectionFile");
  // An empty rdf:about means the package itself, which is typed as the document.
  open(out, "rdf:Description", {{"rdf:about", ""}});
  leaf(out, "rdf:type", {{"rdf:resource", type + "Document"}});
  close(out, "rdf:Description");
  close(out, "rdf:RDF");
  return out;
}

std::string container_xml() {
  std::string out(kDeclaration);
  open(out, "ocf:container",
       {{"xmlns:ocf", "urn:oasis:names:tc:opendocument:xmlns:container"},
        {"xmlns:hpf", "http://www.hancom.co.kr/schema/2011/hpf"}});
  open(out, "ocf:rootfiles");
  // The first root file leads readers to content.hpf, which lists the remaining content. These
  // paths repeat the names used in build, and a rename has to be made in both places.
  leaf(out, "ocf:rootfile",
       {{"full-path", "Contents/content.hpf"}, {"media-type", "application/hwpml-package+xml"}});
  leaf(out, "ocf:rootfile", {{"full-path", "Preview/PrvText.txt"}, {"media-type", "text/plain"}});
  leaf(out, "ocf:rootfile",
       {{"full-path", "META-INF/container.rdf"}, {"media-type", "application/rdf+xml"}});
  close(out, "ocf:rootfiles");
  close(out, "ocf:container");
  return out;
}

std::string manifest_xml() {
  std::string out(kDeclaration);
  // The manifest has no entries. The package's items are listed in content.hpf instead.
  leaf(out, "odf:manifest", {{"xmlns:odf", "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"}});
  return out;
}

std::string_view media_type(std::string_view name) {
  // Without a dot, rfind returns npos and adding 1 wraps to 0, so the whole name is compared and
  // the PNG default applies. The comparison is case-sensitive.
  const std::string_view extension = name.substr(name.rfind('.') + 1);
  if (extension == "jpg") return "image/jpeg";
  if (extension == "gif") return "image/gif";
  if (extension == "bmp") return "image/bmp";
  return "image/png";
}

std::string content_file(const Input& input) {
  std::string out;
  open_root(out, "opf:package", " version=\"\" unique-identifier=\"\" id=\"\"");
  open(out, "opf:metadata");
  const std::string title = escape_attribute(input.title);
  // An untitled document gets an empty opf:title, so the element is present either way.
  if (title.empty()) {
    leaf(out, "opf:title");
  } else {
    open(out, "opf:title");
    out += title;
    close(out, "opf:title");
  }
  const std::string_view tag = input.language;
  // Keeps only the primary language: ko-KR gives ko and en_US gives en. A tag without a separator
  // is used whole, since find_first_of then returns npos, and an empty one falls back to Korean.
  const std::string_view language = tag.empty() ? "ko" : tag.substr(0, tag.find_first_of("-_"));
  open(out, "opf:language");
  out += escape_text(language);
  close(out, "opf:language");
  for (const std::string_view name : {"creator", "subject", "description", "lastsaveby", "keyword"})
    leaf(out, "opf:meta", {{"name", name}, {"content", "text"}});
  close(out, "opf:metadata");
  open(out, "opf:manifest");
  leaf(out, "opf:item",
       {{"id", "header"}, {"href", "Contents/header.xml"}, {"media-type", "application/xml"}});
  leaf(out, "opf:item",
       {{"id", "section0"}, {"href", "Contents/section0.xml"}, {"media-type", "application/xml"}});
  leaf(out, "opf:item",
       {{"id", "settings"}, {"href", "settings.xml"}, {"media-type", "application/xml"}});
  for (const Picture& picture : input.pictures) {
    const std::string_view name = picture.name;
    leaf(out, "opf:item",
         {{"id", name.substr(0, name.find('.'))},
          {"href", "BinData/" + picture.name},
          {"media-type", media_type(name)},
          {"isEmbeded", "1"}});
  }
  close(out, "opf:manifest");
  open(out, "opf:spine");
  // The spine's idrefs repeat the item ids given in the manifest above.
  leaf(out, "opf:itemref", {{"idref", "header"}, {"linear", "yes"}});
  leaf(out, "opf:itemref", {{"idref", "section0"}, {"linear", "yes"}});
  close(out, "opf:spine");
  close(out, "opf:package");
  return out;
}

// The first 1024 characters, each line ending in a carriage return and a line feed.
std::string preview(std::string_view text) {
  constexpr std::size_t kCharacters = 1024;
  std::string out;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    // UTF-8 continuation bytes have the top bits 10. Leaving them out counts characters instead of
    // bytes, so a Hangul syllable of three bytes counts once.
    const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    // The test comes before the increment, so characters 0 to 1023 pass and the next lead byte
    // ends the loop. Stopping only at a lead byte never splits a character.
    if (!continuation && characters++ == kCharacters) break;
    if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      // The increment above has just run, so this can't go below zero. The line feed that follows
      // is counted instead and writes the carriage return itself, so a pair already in the text
      // isn't doubled.
      --characters;  // the pair is one line end
      continue;
    }
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

std::string language_attributes(const std::array<std::string, kSlots>& values) {
  std::string out;
  for (std::size_t slot = 0; slot < kSlots; ++slot) {
    if (slot > 0) out += ' ';
    // Shifts A to Z to lower case by their distance, so the slot names must consist of capital
    // letters only. The results are the attribute names.
    for (const char c : kSlotNames[slot]) out += static_cast<char>(c - 'A' + 'a');
    out += "=\"";
    // Values are written without escaping, which suits the numbers passed here but not free text.
    out += values[slot];
    out += '"';
  }
  return out;
}

void write_border_fill(std::string& out, std::uint64_t id, const std::array<Side, 4>& sides,
                       std::string_view fill) {
  open(out, "hh:borderFill",
       {{"id", id},
        {"threeD", "0"},
        {"shadow", "0"},
        {"centerLine", "NONE"},
        {"breakCellSeparateLine", "0"}});
  for (const std::string_view slash : {"hh:slash", "hh:backSlash"})
    leaf(out, slash, {{"type", "NONE"}, {"Crooked", "0"}, {"isCounter", "0"}});
  // The order of the sides array: index 0 is left, then right, top and bottom.
  constexpr std::array<std::string_view, 4> kSides = {"hh:leftBorder", "hh:rightBorder",
                                                      "hh:topBorder", "hh:bottomBorder"};
  for (std::size_t i = 0; i < kSides.size(); ++i)
    leaf(out, kSides[i],
         {{"type", sides[i].type}, {"width", sides[i].width}, {"color", sides[i].color}});
  leaf(out, "hh:diagonal", {{"type", "SOLID"}, {"width", "0.1 mm"}, {"color", "#000000"}});
  if (!fill.empty()) {
    open(out, "hc:fillBrush");
    leaf(out, "hc:winBrush", {{"faceColor", fill}, {"hatchColor", "#999999"}, {"alpha", "0"}});
    close(out, "hc:fillBrush");
  }
  close(out, "hh:borderFill");
}

void write_para_head(std::string& out, const ParaHead& head) {
  // The braced list's array lives as long as this variable, so both the empty and the filled form
  // below can use it.
  const std::initializer_list<Attr> attributes = {{"start", head.start},
                                                  {"level", head.level},
                                                  {"align", "LEFT"},
                                                  {"useInstWidth", "1"},
                                                  {"autoIndent", "1"},
                                                  {"widthAdjust", "0"},
                                                  {"textOffsetType", "PERCENT"},
                                                  {"textOffset", "50"},
                                                  {"numFormat", head.format},
                                                  {"charPrIDRef", "4294967295"},
                                                  {"checkable", head.checkable ? 1 : 0}};
  const std::string text = escape_attribute(head.text);
  // A level without marker text is written as a self-closing element but keeps its start and
  // format.
  if (text.empty()) {
    leaf(out, "hh:paraHead", attributes);
    return;
  }
  open(out, "hh:paraHead", attributes);
  out += text;
  close(out, "hh:paraHead");
}

Result<std::string> build(const Input& input) {
  archive::Archive zip;
  // The mimetype entry comes first so that readers can recognise the format from the start of the
  // zip. It is the only entry added with false.
  zip.add("mimetype", "application/hwp+zip", false);
  zip.add("version.xml", version_file());
  zip.add("Contents/header.xml", header_file(input));
  zip.add("Contents/section0.xml", section_file(input.section));
  zip.add("Preview/PrvText.txt", preview(input.plain));
  zip.add("settings.xml", settings_file());
  zip.add("META-INF/container.rdf", container_rdf());
  zip.add("Contents/content.hpf", content_file(input));
  zip.add("META-INF/container.xml", container_xml());
  zip.add("META-INF/manifest.xml", manifest_xml());
  // The names match the hrefs that content_file writes, so each picture listed there is found in
  // the zip.
  for (const Picture& picture : input.pictures) zip.add("BinData/" + picture.name, picture.bytes);
  auto bytes = zip.finish();
  // The results of the single add calls are not looked at. A failure is read here and wrapped,
  // with the archive's own message as the detail.
  if (!bytes.ok()) {
    return messages::Message("backend.failed")
        .value("subject", "HWPX")
        .value("detail", bytes.error().display());
  }
  // Moving lets the package's bytes be handed over instead of copied, which counts when there are
  // large pictures.
  return std::move(bytes).value();
}

}  // namespace kimbet::conversion::hwpx_package
