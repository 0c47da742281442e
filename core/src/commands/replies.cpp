// The field tables of the replies: every record in the byte order of its names, as the
// reply text carries them.

#include "commands/replies.h"

#include "support/base64.h"

#include <array>
#include <type_traits>
#include <utility>
#include <variant>

namespace kimbet::commands::replies {
namespace {

using namespace json;
using edits::ChangeRecord;
using edits::SpanRecord;

// A OneOf codec is given the names alone, while a Named codec is given an enum as well. The lists
// used with OneOf carry their values as these exact spellings, so a new value of such a field has
// to be added to its list too, or the declared type will not include it.
constexpr std::array<std::string_view, 2> kLineEnds = {"LF", "CRLF"};
constexpr std::array<std::string_view, 2> kDocumentKinds = {"markdown", "text"};
constexpr std::array<std::string_view, 5> kFileStates = {"ready", "changed", "readonly", "missing",
                                                         "unavailable"};
constexpr std::array<std::string_view, 2> kRecentKinds = {"file", "workspace"};
// In the order of ai::JobState and history::diff::Status.
constexpr std::array<std::string_view, 4> kJobStates = {"running", "done", "cancelled", "failed"};
// In the order of conversion::jobs::State.
constexpr std::array<std::string_view, 4> kConversionStates = {"running", "done", "error",
                                                               "cancelled"};
// The position of a name is its meaning: Named pairs these with the enum's values in order.
// Sorting the list would relabel the blocks, since the second status, "removed", would then read
// "changed". The third and fourth names of kJobStates and kConversionStates differ for the same
// reason, so neither list can stand in for the other.
constexpr std::array<std::string_view, 4> kBlockStatuses = {"same", "removed", "changed", "added"};

using document::DocumentInfo;
// Each entry joins a pointer to a member, the codec that fits the member's type, and the name the
// page sees. Entries are sorted by that name and not by the C++ one: "encoding" stands before
// "eol" because n comes before o, and saved_revision is placed as "savedRevision". A new member
// goes into its sorted place, not at the end.
constexpr Field kDocumentInfoFields[] = {
    field<&DocumentInfo::bytes, U64>("bytes"),
    field<&DocumentInfo::chars, U64>("chars"),
    field<&DocumentInfo::dirty, Boolean>("dirty"),
    field<&DocumentInfo::encoding, String>("encoding"),
    field<&DocumentInfo::eol, OneOf<kLineEnds>>("eol"),
    field<&DocumentInfo::id, String>("id"),
    field<&DocumentInfo::kind, OneOf<kDocumentKinds>>("kind"),
    field<&DocumentInfo::language, Optional<String>>("language"),
    field<&DocumentInfo::lines, U64>("lines"),
    field<&DocumentInfo::name, String>("name"),
    field<&DocumentInfo::paged, Boolean>("paged"),
    field<&DocumentInfo::path, Optional<String>>("path"),
    field<&DocumentInfo::reading_minutes, U64>("readingMinutes"),
    field<&DocumentInfo::revision, U64>("revision"),
    field<&DocumentInfo::saved_revision, U64>("savedRevision"),
    field<&DocumentInfo::words, U64>("words"),
};

// The text travels with its bounds and its revision, so a chunk that arrives late can be compared
// with the revision the page holds before it is used.
constexpr Field kChunkFields[] = {
    field<&document::Chunk::from, U64>("from"),
    field<&document::Chunk::revision, U64>("revision"),
    field<&document::Chunk::start_line, U64>("startLine"),
    field<&document::Chunk::text, String>("text"),
    field<&document::Chunk::to, U64>("to"),
    field<&document::Chunk::total, U64>("total"),
};

// The info member is left out when it is empty, so the page must expect a status without it. When
// present, it uses the codec of a whole document reply and has the same members as the answer to
// Open. The other optional member, message, keeps the defaults of field().
constexpr Field kFileStatusFields[] = {
    field<&conflicts::FileStatus::external, Boolean>("external"),
    field<&conflicts::FileStatus::info, Optional<Info>>("info", Presence::Optional,
                                                        Written::UnlessEmpty),
    field<&conflicts::FileStatus::message, Optional<ErrorValue>>("message"),
    field<&conflicts::FileStatus::state, OneOf<kFileStates>>("state"),
    field<&conflicts::FileStatus::token, String>("token"),
};

// One heading of an outline as the page reads it: declared for its type, written by
// Headings below from the outline itself.
struct Heading {
  std::uint32_t from = 0;
  std::uint8_t level = 0;
  std::uint32_t line = 0;
  // A view owns no characters, so a Heading would be valid only as long as the text it points
  // into.
  std::string_view text;
};
// This table gives the page its type, but the bytes come from Headings::write, which spells out
// the same four names by hand. A member added, renamed or moved here must be changed there as
// well, and in the byte count of Headings::value, since nothing compares them.
constexpr Field kHeadingFields[] = {
    field<&Heading::from, U32>("from"),
    field<&Heading::level, U8>("level"),
    field<&Heading::line, U32>("line"),
    field<&Heading::text, View>("text"),
};
constexpr Shape kHeading = {"struct Heading", kHeadingFields};

// An outline's headings as a list of Heading records (kHeading declares them for the page's
// types), written as compact text straight from the outline, member by member: the outline
// is the largest reply there is, millions of headings, too many for a value tree or for a
// walk through the field table per heading. Written only.
struct Headings {
  using type = markdown::Outline;
  // Describes a list of kHeading records, although the C++ type behind it is one markdown::Outline
  // and no vector of Heading exists.
  static void describe(Describer& out) { out.list(&Nested<Heading, kHeading>::describe); }
  // Appends to out.text without clearing it, so it can add to text already there. An outline
  // without headings gives "[]". The members must be appended in byte order here, since this text
  // is carried as written and no later step sorts it.
  static void write(const type& outline, Writer& out) {
    out.text += '[';
    // Tells the first heading from the rest: only the later ones begin with a comma, which keeps
    // one from trailing before the closing bracket.
    bool first = true;
    for (const markdown::OutlineHeading& heading : outline.headings) {
      out.text += first ? "{\"from\":" : ",{\"from\":";
      first = false;
      write_unsigned(heading.from, out);
      out.text += ",\"level\":";
      write_unsigned(heading.level, out);
      out.text += ",\"line\":";
      write_unsigned(heading.line, out);
      out.text += ",\"text\":";
      // The fragment before this ends at the colon, so append_string has to supply the quotes
      // around the text along with the escapes inside it. A heading may contain quotes or
      // backslashes, which would break the reply if added raw.
      support::json::append_string(out.text, outline.text(heading));
      out.text += '}';
    }
    out.text += ']';
  }
  // Builds the whole list in a Writer of its own and hands the finished text to the value tree as
  // a single node, so the tree gets no object for each heading.
  static nlohmann::json value(const type& outline) {
    // Room for the usual reply at once: 37 bytes of names and punctuation a heading, up to
    // 8 digits for its offset and its line, and its text unescaped.
    Writer out{Form::Request, {}};
    // The 54 is the 37 bytes, two numbers of 8 digits and 1 digit for the level; the 2 is the
    // brackets. Two headings, "Intro" and "Next", reserve 2 + 108 + 9 = 119 bytes, and with
    // one-digit numbers they fill 90. This is an estimate and no limit: escapes or longer numbers
    // only make the string grow again.
    out.text.reserve(2 + outline.headings.size() * 54 + outline.texts.size());
    write(outline, out);
    return support::json::written(out.text);
  }
};

// The outer record goes through the table as usual; only its headings member is handed to the
// codec written by hand.
constexpr Field kOutlineFields[] = {
    field<&Outline::headings, Headings>("headings"),
    field<&Outline::revision, U64>("revision"),
};

constexpr Field kLocatedFields[] = {field<&Located::from, U64>("from")};

constexpr Field kAuthorshipFields[] = {
    field<&Authorship::cleared, Boolean>("cleared"),
    field<&Authorship::ranges, List<SpanRecord>>("ranges"),
};

// The token and the revision go out together with the diff, so the page can say which state of the
// document it was shown.
constexpr Field kReviewFields[] = {
    field<&conflicts::Review::diff, String>("diff"),
    field<&conflicts::Review::revision, U64>("revision"),
    field<&conflicts::Review::token, String>("token"),
    field<&conflicts::Review::truncated, Boolean>("truncated"),
};

constexpr Field kGitReviewFields[] = {
    field<&git::Review::available, Boolean>("available"),
    field<&git::Review::diff, String>("diff"),
    field<&git::Review::message, Optional<MessageValue>>("message"),
    field<&git::Review::revision, U64>("revision"),
    field<&git::Review::status, String>("status"),
    field<&git::Review::truncated, Boolean>("truncated"),
};

// The backup is optional, so a reply without a path is a normal one that the page has to handle.
// The same holds for kKeptFields, which differs from this table by having no token.
constexpr Field kPreparedFields[] = {
    field<&conflicts::Prepared::backup, Optional<Path>>("backup"),
    field<&conflicts::Prepared::info, Info>("info"),
    field<&conflicts::Prepared::token, String>("token"),
};

constexpr Field kKeptFields[] = {
    field<&conflicts::Kept::backup, Optional<Path>>("backup"),
    field<&conflicts::Kept::info, Info>("info"),
};

using assets::ImageAsset;
constexpr Field kImageAssetFields[] = {
    field<&ImageAsset::name, String>("name"),
    field<&ImageAsset::src, String>("src"),
};

// Warnings are error values inside a reply that succeeded: they reach the page beside the changes
// and do not turn the request into a failure.
constexpr Field kSavePlanFields[] = {
    field<&assets::SavePlan::changes, List<ChangeRecord>>("changes"),
    field<&assets::SavePlan::revision, U64>("revision"),
    field<&assets::SavePlan::warnings, List<ErrorValue>>("warnings"),
};

using search::document::Match;
constexpr Field kMatchFields[] = {
    field<&Match::from, U64>("from"),
    field<&Match::to, U64>("to"),
};
// Only the table below uses this shape, so it stays in the unnamed namespace. A shape that the
// header's codecs name has to be defined after that namespace closes.
constexpr Shape kMatch = {"struct Match", kMatchFields};

// Changes and matches are separate lists with offsets into one revision; a page that has moved on
// to another revision cannot apply them as they stand.
constexpr Field kPlanFields[] = {
    field<&search::document::Plan::changes, List<ChangeRecord>>("changes"),
    field<&search::document::Plan::matches, List<Nested<Match, kMatch>>>("matches"),
    field<&search::document::Plan::revision, U64>("revision"),
    field<&search::document::Plan::truncated, Boolean>("truncated"),
};

constexpr Field kReadinessFields[] = {
    field<&Readiness::ready_ms, Optional<Float>>("readyMs"),
};

// The configuration's members come in with the record's own.
using ai::config::Public;
constexpr Field kAiSettingsFields[] = {
    field<&Public::actions, List<Nested<ai::actions::Action, ai::config::kActionShape>>>("actions"),
    field<&Public::has_key, Flags>("hasKey"),
    field<&Public::has_proxy_password, Boolean>("hasProxyPassword"),
};

constexpr Field kKeyTestFields[] = {field<&KeyTest::ok, Boolean>("ok")};

constexpr Field kProxyTestFields[] = {
    field<&ai::proxy::Tested::millis, U64>("millis"),
    field<&ai::proxy::Tested::ok, Boolean>("ok"),
};

using ai::jobs::Update;
// A failed job is still a successful reply: the failure shows in state and error, not in the
// status of the request. The codec for state depends on kJobStates keeping the order of the enum.
constexpr Field kAiUpdateFields[] = {
    field<&Update::delta, String>("delta"),
    field<&Update::error, Optional<ErrorValue>>("error"),
    field<&Update::offset, U64>("offset"),
    field<&Update::state, Named<ai::JobState, kJobStates>>("state"),
};

using conversion::jobs::Progress;
// As with the updates of AI jobs, a failed conversion is told by state and error within a normal
// reply. The error, the markdown and the path are each optional, so the page has to look at state
// before it counts on one of them.
constexpr Field kConversionProgressFields[] = {
    field<&Progress::error, Optional<ErrorValue>>("error"),
    field<&Progress::markdown, Optional<String>>("markdown"),
    field<&Progress::path, Optional<Path>>("path"),
    field<&Progress::stage, String>("stage"),
    field<&Progress::state, Named<conversion::jobs::State, kConversionStates>>("state"),
    field<&Progress::warnings, List<MessageValue>>("warnings"),
};

using filesystem::Entry;
constexpr Field kEntryFields[] = {
    field<&Entry::directory, Boolean>("directory"),
    field<&Entry::name, String>("name"),
    field<&Entry::path, Path>("path"),
};
constexpr Shape kEntry = {"struct Entry", kEntryFields};

// The next member is optional, so a page of entries can arrive without a position to continue
// from.
constexpr Field kDirectoryPageFields[] = {
    field<&filesystem::Page::entries, List<Nested<Entry, kEntry>>>("entries"),
    field<&filesystem::Page::next, Optional<U64>>("next"),
};

using watcher::ChangeEvent;
constexpr Field kChangeEventFields[] = {
    field<&ChangeEvent::error, Optional<String>>("error"),
    field<&ChangeEvent::paths, List<String>>("paths"),
    field<&ChangeEvent::sequence, U64>("sequence"),
};

constexpr Field kMovedFields[] = {
    field<&engine::Moved::broken, List<U64>>("broken"),
    field<&engine::Moved::path, Path>("path"),
    field<&engine::Moved::replaced, Optional<Path>>("replaced"),
};

constexpr Field kTrashFailureFields[] = {
    field<&engine::TrashFailure::error, ErrorValue>("error"),
    field<&engine::TrashFailure::path, Path>("path"),
};

using themes::Fonts;
constexpr Field kThemeFontsFields[] = {
    field<&Fonts::code, String>("code"),
    field<&Fonts::interface, String>("interface"),
    field<&Fonts::writing, String>("writing"),
};
constexpr Shape kThemeFonts = {"struct ThemeFonts", kThemeFontsFields};

using themes::Theme;
// Faces are a list of pairs, which keeps their order and allows one name to occur twice. Tokens
// are a map, where a name has one value.
constexpr Field kThemeFields[] = {
    field<&Theme::css, String>("css"),
    field<&Theme::dark, Boolean>("dark"),
    field<&Theme::faces, List<Pair<String, String>>>("faces"),
    field<&Theme::fonts, Nested<Fonts, kThemeFonts>>("fonts"),
    field<&Theme::id, String>("id"),
    field<&Theme::name, String>("name"),
    field<&Theme::problem, Optional<MessageValue>>("problem"),
    field<&Theme::tokens, Map<String>>("tokens"),
};

using platform::default_app::State;
constexpr Field kDefaultAppStatusFields[] = {
    field<&State::is_default, Boolean>("isDefault"),
    field<&State::refused, Boolean>("refused"),
    field<&State::supported, Boolean>("supported"),
    field<&State::text_default, Boolean>("textDefault"),
};

// The record is spelled in full because Entry alone already means filesystem::Entry in this
// namespace.
constexpr Field kRecentEntryFields[] = {
    field<&recent::Entry::kind, OneOf<kRecentKinds>>("kind"),
    field<&recent::Entry::missing, Boolean>("missing"),
    field<&recent::Entry::path, String>("path"),
};

constexpr Field kTemplateSummaryFields[] = {
    field<&conversion::templates::Summary::id, View>("id"),
    field<&conversion::templates::Summary::lang, View>("lang"),
    field<&conversion::templates::Summary::name, View>("name"),
    field<&conversion::templates::Summary::standard, View>("standard"),
};

using publish::pipeline::PresetSummary;
using StrategyName = Named<publish::preset::Strategy, publish::preset::kStrategyNames>;
// The allowed strategies and the default share the StrategyName codec, which Published uses for
// its strategy too, so the page can compare the three as equal strings.
constexpr Field kPresetSummaryFields[] = {
    field<&PresetSummary::id, String>("id"),
    field<&PresetSummary::image_allowed, List<StrategyName>>("imageAllowed"),
    field<&PresetSummary::image_default, StrategyName>("imageDefault"),
    field<&PresetSummary::name_key, String>("nameKey"),
    field<&PresetSummary::output, Named<publish::preset::Output, publish::preset::kOutputNames>>(
        "output"),
    field<&PresetSummary::ready, Boolean>("ready"),
    field<&PresetSummary::themes, List<String>>("themes"),
    field<&PresetSummary::width, U32>("width"),
};

using Choice = publish::recent::Recent;
// The strategy is a plain string here and does not pass through StrategyName. This table therefore
// does not limit it to the names of the enum.
constexpr Field kRecentChoiceFields[] = {
    field<&Choice::image_strategy, String>("imageStrategy"),
    field<&Choice::preset, String>("preset"),
    field<&Choice::theme, Optional<String>>("theme"),
};

// The numbers use the signed codec because the record holds them signed; U64 would not fit these
// members.
constexpr Field kVersionFields[] = {
    field<&history::Version::added, I64>("added"),
    field<&history::Version::at, I64>("at"),
    field<&history::Version::cause, String>("cause"),
    field<&history::Version::chars, I64>("chars"),
    field<&history::Version::first_at, I64>("firstAt"),
    field<&history::Version::id, I64>("id"),
    field<&history::Version::name, Optional<String>>("name"),
    field<&history::Version::removed, I64>("removed"),
    field<&history::Version::sealed, Boolean>("sealed"),
};

using history::diff::Block;
using Bounds = Couple<U64>;
// Either range may be missing, and each one present is a pair of numbers. The removed characters
// are a list of such pairs, which may be empty.
constexpr Field kBlockFields[] = {
    field<&Block::new_range, Optional<Bounds>>("newRange"),
    field<&Block::old_range, Optional<Bounds>>("oldRange"),
    field<&Block::removed_chars, List<Bounds>>("removedChars"),
    field<&Block::status, Named<history::diff::Status, kBlockStatuses>>("status"),
    field<&Block::text, String>("text"),
};
constexpr Shape kBlock = {"struct Block", kBlockFields};

constexpr Field kBlockSummaryFields[] = {
    field<&history::diff::Summary::added, U64>("added"),
    field<&history::diff::Summary::changed, U64>("changed"),
    field<&history::diff::Summary::removed, U64>("removed"),
    field<&history::diff::Summary::same, U64>("same"),
};
constexpr Shape kBlockSummary = {"struct BlockSummary", kBlockSummaryFields};

// The summary comes along with the blocks, so the page can show the counts without walking through
// the list.
constexpr Field kComparisonFields[] = {
    field<&history::diff::Comparison::blocks, List<Nested<Block, kBlock>>>("blocks"),
    field<&history::diff::Comparison::summary, Nested<history::diff::Summary, kBlockSummary>>(
        "summary"),
};

// Change is the one optional member: the page must be ready to take over a revision and its
// authorship without a change to apply.
constexpr Field kRestoredFields[] = {
    field<&history::Restored::authorship, List<SpanRecord>>("authorship"),
    field<&history::Restored::change, Optional<ChangeRecord>>("change"),
    field<&history::Restored::revision, U64>("revision"),
};

using history::store::Stats;
constexpr Field kHistoryStatsFields[] = {
    field<&Stats::bytes, I64>("bytes"),
    field<&Stats::files, I64>("files"),
    field<&Stats::versions, I64>("versions"),
};

// The declarations in the order of Request::Kinds, the kinds without one passed over.
template <std::size_t... I>
std::vector<Declaration> declared(std::index_sequence<I...>) {
  // Holds one entry for each kind that has a reply, so positions in it do not match those in
  // Request::Kinds. With kinds A, B and C where B has no reply, it holds A and C, and C sits at 1
  // instead of 2.
  std::vector<Declaration> out;
  // The type_identity argument only carries the type into the lambda; no request object is made.
  const auto add = [&]<class Kind>(std::type_identity<Kind>) {
    // The test must be made at compile time: for a kind without a reply, ReplyOf is empty, and
    // naming its describe would not compile.
    if constexpr (Replied<Kind>) out.push_back({Kind::kName, &ReplyOf<Kind>::describe});
  };
  (add(std::type_identity<std::variant_alternative_t<I, Request::Kinds>>()), ...);
  return out;
}

}  // namespace

// A const object at namespace scope is normally private to its source file. The extern
// declarations in replies.h give these external linkage, so each name and type here must match the
// header or the codecs there fail to link.
const Shape kDocumentInfo = {"struct DocumentInfo", kDocumentInfoFields};
const Shape kChunk = {"struct Chunk", kChunkFields};
const Shape kFileStatus = {"struct FileStatus", kFileStatusFields};
const Shape kOutline = {"struct Outline", kOutlineFields};
const Shape kLocated = {"struct Located", kLocatedFields};
const Shape kAuthorship = {"struct Authorship", kAuthorshipFields};
const Shape kReview = {"struct Review", kReviewFields};
const Shape kGitReview = {"struct GitReview", kGitReviewFields};
const Shape kPrepared = {"struct Prepared", kPreparedFields};
const Shape kKept = {"struct Kept", kKeptFields};
const Shape kImageAsset = {"struct ImageAsset", kImageAssetFields};
const Shape kSavePlan = {"struct SavePlan", kSavePlanFields};
const Shape kPlan = {"struct Plan", kPlanFields};
const Shape kReadiness = {"struct Readiness", kReadinessFields};
// Joins two tables into one: the members of Public::config appear beside actions, hasKey and
// hasProxyPassword, not in an object of their own. A name may therefore stand in only one of the
// two tables, since one object cannot hold it twice.
const Shape kAiSettings =
    flattening<&Public::config>("struct AiSettings", kAiSettingsFields, ai::config::kConfigShape);
const Shape kKeyTest = {"struct KeyTest", kKeyTestFields};
const Shape kProxyTest = {"struct ProxyTest", kProxyTestFields};
const Shape kAiUpdate = {"struct AiUpdate", kAiUpdateFields};
const Shape kDirectoryPage = {"struct DirectoryPage", kDirectoryPageFields};
const Shape kChangeEvent = {"struct ChangeEvent", kChangeEventFields};
const Shape kMoved = {"struct Moved", kMovedFields};
const Shape kTrashFailure = {"struct TrashFailure", kTrashFailureFields};
const Shape kTheme = {"struct Theme", kThemeFields};
const Shape kDefaultAppStatus = {"struct DefaultAppStatus", kDefaultAppStatusFields};
const Shape kRecentEntry = {"struct RecentEntry", kRecentEntryFields};
const Shape kTemplateSummary = {"struct TemplateSummary", kTemplateSummaryFields};
const Shape kConversionProgress = {"struct ConversionProgress", kConversionProgressFields};
const Shape kPresetSummary = {"struct PresetSummary", kPresetSummaryFields};
const Shape kRecentChoice = {"struct RecentChoice", kRecentChoiceFields};
const Shape kVersion = {"struct Version", kVersionFields};
const Shape kComparison = {"struct Comparison", kComparisonFields};
const Shape kRestored = {"struct Restored", kRestoredFields};
const Shape kHistoryStats = {"struct HistoryStats", kHistoryStatsFields};

using publish::pipeline::PresetList;
// The last choice is optional, so the page must handle a list of presets without one.
constexpr Field kPresetListFields[] = {
    field<&PresetList::folders, Map<String>>("folders"),
    field<&PresetList::last, Optional<Nested<Choice, kRecentChoice>>>("last"),
    field<&PresetList::presets, List<Nested<PresetSummary, kPresetSummary>>>("presets"),
};
const Shape kPresetList = {"struct PresetList", kPresetListFields};

using publish::images::ImageOut;
constexpr Field kPublishedImageFields[] = {
    field<&ImageOut::alt, String>("alt"),
    field<&ImageOut::bytes, U64>("bytes"),
    field<&ImageOut::index, U64>("index"),
    field<&ImageOut::mime, Optional<String>>("mime"),
    field<&ImageOut::placement,
          Named<publish::images::Placement, publish::images::kPlacementNames>>("placement"),
    field<&ImageOut::src, String>("src"),
    field<&ImageOut::step, Optional<U64>>("step"),
};
const Shape kPublishedImage = {"struct PublishedImage", kPublishedImageFields};

using publish::Loss;
// The kind comes from an enum through its names and the detail is free text that may be missing,
// so the page can tell losses apart by kind alone.
constexpr Field kLossFields[] = {
    field<&Loss::count, U64>("count"),
    field<&Loss::detail, Optional<String>>("detail"),
    field<&Loss::kind, Named<publish::LossKind, publish::kLossNames>>("kind"),
};
const Shape kLoss = {"struct Loss", kLossFields};

// A check's weight: "warning" for one the destination will object to, else "info".
struct Level {
  using type = bool;
  // The order is the one name() indexes by: true takes position 0, "warning", and false takes
  // position 1, "info". Swapping the two would reverse the meaning of every check.
  static constexpr std::array<std::string_view, 2> kNames = {"warning", "info"};
  static void describe(Describer& out) { out.names(kNames); }
  // Both write and value take their word from name(), so the two forms of a reply cannot disagree.
  static void write(const type& warning, Writer& out) { String::write(name(warning), out); }
  static nlohmann::json value(const type& warning) { return name(warning); }
  static std::string name(bool warning) { return std::string(kNames[warning ? 0 : 1]); }
};

using publish::preflight::Check;
// The boolean member warning goes out under the name "level", and that name decides its place
// between "kind" and "limit". Number and text are left out when they are empty, while limit keeps
// the default of field().
constexpr Field kCheckFields[] = {
    field<&Check::kind, Named<publish::preflight::CheckKind, publish::preflight::kCheckNames>>(
        "kind"),
    field<&Check::warning, Level>("level"),
    field<&Check::limit, Optional<U64>>("limit"),
    field<&Check::number, Optional<U64>>("number", Presence::Optional, Written::UnlessEmpty),
    field<&Check::text, Optional<String>>("text", Presence::Optional, Written::UnlessEmpty),
    field<&Check::value, U64>("value"),
};
const Shape kCheck = {"struct Check", kCheckFields};

// The losses of a build as the list of their entries.
struct LossList {
  using type = publish::Losses;
  using Entries = List<Nested<Loss, kLoss>>;
  // All three functions pass through to the list codec, so the page sees a plain array and nothing
  // of the Losses class around it.
  static void describe(Describer& out) { Entries::describe(out); }
  static void write(const type& losses, Writer& out) { Entries::write(losses.entries(), out); }
  static nlohmann::json value(const type& losses) { return Entries::value(losses.entries()); }
};

// The fragment kept for the requests (`body`) is never sent.
using publish::pipeline::Published;
// A member of the record reaches the page only through an entry here. One added to Published stays
// inside the program until it is listed.
constexpr Field kPublishedFields[] = {
    field<&Published::html, String>("html"),
    field<&Published::images, List<Nested<ImageOut, kPublishedImage>>>("images"),
    field<&Published::losses, LossList>("losses"),
    field<&Published::preflight, List<Nested<Check, kCheck>>>("preflight"),
    field<&Published::preset, String>("preset"),
    field<&Published::strategy, StrategyName>("strategy"),
    field<&Published::text, String>("text"),
    field<&Published::title, Optional<String>>("title"),
};
const Shape kPublished = {"struct Published", kPublishedFields};

using publish::test_kit::Kit;
constexpr Field kTestKitFields[] = {
    field<&Kit::files, List<String>>("files"),
    field<&Kit::folder, Path>("folder"),
};
const Shape kTestKit = {"struct TestKit", kTestKitFields};

using publish::site::SiteExists;
constexpr Field kSiteExistsFields[] = {
    field<&SiteExists::exists, List<String>>("exists"),
};
const Shape kSiteExists = {"struct SiteExists", kSiteExistsFields};

using publish::site::SiteWritten;
constexpr Field kSiteWrittenFields[] = {
    field<&SiteWritten::images, U64>("images"),
    field<&SiteWritten::missing, List<String>>("missing"),
    field<&SiteWritten::path, Path>("path"),
    field<&SiteWritten::shown, String>("shown"),
};
const Shape kSiteWritten = {"struct SiteWritten", kSiteWrittenFields};

void SiteReply::describe(Describer& out) {
  // The array is static so that it outlives the call, whatever the describer keeps of it. Its two
  // entries must cover what value() below can return.
  static constexpr Describer::Describe kAlternatives[] = {&Exists::describe, &Written::describe};
  out.either(kAlternatives);
}

nlohmann::json SiteReply::value(const type& reply) {
  // The reply has no tag that names the alternative. The page tells the two apart by their
  // members: "exists" is found in the first only.
  if (const auto* exists = std::get_if<SiteExists>(&reply)) return Exists::value(*exists);
  // std::get throws if the variant holds something other than SiteWritten. A third alternative
  // would still compile and then throw here, so it needs a branch of its own and an entry in
  // describe.
  return Written::value(std::get<SiteWritten>(reply));
}

// Bytes carried as their standard base64 text, with padding.
struct Base64 {
  using type = std::string;
  // The page's type is an ordinary string; nothing in the declared type says that it must be
  // decoded.
  static void describe(Describer& out) { out.word("string"); }
  static void write(const type& bytes, Writer& out) {
    // Raw image bytes are not valid UTF-8 and cannot stand in JSON text. The encoding turns each 3
    // bytes, or a last part of them, into 4 characters: 10 bytes become 16.
    String::write(support::base64_encode(bytes), out);
  }
  static nlohmann::json value(const type& bytes) { return support::base64_encode(bytes); }
};

using publish::long_image::Page;
constexpr Field kLongPageFields[] = {
    field<&Page::height, U32>("height"),
    field<&Page::png, Base64>("png"),
    field<&Page::width, U32>("width"),
};
// Has no declaration in replies.h, unlike the shapes around it, since only SharedPages just below
// uses it.
const Shape kLongPage = {"struct LongPage", kLongPageFields};

// The pages as the cache shares them.
struct SharedPages {
  using type = std::shared_ptr<const std::vector<Page>>;
  using Pages = List<Nested<Page, kLongPage>>;
  static void describe(Describer& out) { Pages::describe(out); }
  // Follows the pointer without a test, here and in value, so the pages must be set before a
  // LongImage is answered. An empty vector is fine and gives an empty list.
  static void write(const type& pages, Writer& out) { Pages::write(*pages, out); }
  static nlohmann::json value(const type& pages) { return Pages::value(*pages); }
};

using publish::long_image::LongImage;
constexpr Field kLongImageFields[] = {
    field<&LongImage::losses, LossList>("losses"),
    field<&LongImage::pages, SharedPages>("pages"),
};
const Shape kLongImage = {"struct LongImage", kLongImageFields};

using publish::long_image::LongImageSaved;
constexpr Field kLongImageSavedFields[] = {
    field<&LongImageSaved::paths, List<Path>>("paths"),
};
const Shape kLongImageSaved = {"struct LongImageSaved", kLongImageSavedFields};

std::span<const Declaration> declarations() {
  // Built on the first call and kept until the program ends, so the span handed out stays valid.
  // The language makes this first construction safe when several threads call at once.
  static const std::vector<Declaration> all =
      declared(std::make_index_sequence<std::variant_size_v<Request::Kinds>>());
  return all;
}

}  // namespace kimbet::commands::replies
