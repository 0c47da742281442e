/*
 * Binds each answered request kind to the C++ type of its reply and to the way that type is
 * written as JSON. A record is paired with its Shape in a json::Nested alias, and a ReplyOf
 * specialisation derives from that alias, so it inherits type, describe and, unless the reply is
 * null, value. Replied then tells at compile time whether a kind has such a codec, and
 * declarations() lists those that do. A new reply needs its record, a Shape declared here and
 * defined in replies.cpp, an alias and a specialisation. The specialisation must be seen before
 * anything uses ReplyOf or Replied for that kind.
 */
#pragma once
// The replies of the requests, each declared once: for every request kind that this build
// answers, ReplyOf<Kind> is the codec (json/record.h) of its reply. An arm answers the
// codec's type; the dispatcher writes it through the codec as a value tree, whose objects
// hold their members in the byte order of their names, the order of the reply text (the
// records below declare their fields in that order too). tools/request_types writes the
// front end's reply types and the shape table of its contract test from the same codecs.
// A kind without a declaration has no arm and answers "backend.unavailable".

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai/catalog.h"
#include "ai/config.h"
#include "ai/job.h"
#include "ai/probes.h"
#include "ai/public.h"
#include "ai_jobs/jobs.h"
#include "assets/prepare_save.h"
#include "assets/store.h"
#include "commands/decode/request.h"
#include "config/settings.h"
#include "conflicts/resolve.h"
#include "conflicts/review.h"
#include "conflicts/status.h"
#include "conversion/jobs/job.h"
#include "conversion/templates/catalogue.h"
#include "document/document.h"
#include "document/info.h"
#include "document/records.h"
#include "edits/change.h"
#include "edits/shapes.h"
#include "engine/paths.h"
#include "filesystem/folders.h"
#include "git/review.h"
#include "history/diff.h"
#include "history/operations.h"
#include "history/store.h"
#include "json/record.h"
#include "markdown/outline.h"
#include "platform/default_app.h"
#include "publish/long_image/long_image.h"
#include "publish/pipeline/build.h"
#include "publish/pipeline/presets.h"
#include "publish/site/write.h"
#include "publish/test_kit/kit.h"
#include "recent/recent.h"
#include "screenshot/shapes.h"
#include "search/document/plan.h"
#include "session/window_snapshot.h"
#include "support/json_text.h"
#include "themes/theme.h"
#include "watcher/events.h"

namespace kimbet::commands::replies {

// ---- The reply records of their own; the others are the records the operations answer. ----

// A document's outline at the revision it was made from.
struct Outline {
  // Holds the whole markdown outline and not a vector of headings; the codec in replies.cpp turns
  // it into the list the page reads.
  markdown::Outline headings;
  // Lets the page notice an outline that was made from an earlier text than the one it now shows.
  std::uint64_t revision = 0;
};

// Where a line starts, in UTF-16 units.
struct Located {
  // UTF-16 units are neither bytes nor characters. If the first line is one emoji stored as a
  // surrogate pair, followed by a line feed, the second line starts at 2 + 1 = 3.
  std::uint64_t from = 0;
};

// The AI authorship of a document's current revision, and whether its stored spans were
// dropped when it opened (answered once).
struct Authorship {
  bool cleared = false;
  // Owned by the reply, and empty when no span is marked. Each span is written through
  // edits::SpanRecord, which sets its form on the page.
  std::vector<edits::Span> ranges;
};

// Milliseconds from the start of the process to the page's readiness, when measured.
struct Readiness {
  // An empty optional means not measured, which is different from 0 milliseconds.
  std::optional<double> ready_ms;
};

// The stored key answered the provider.
struct KeyTest {
  // The default is already success, so an object built without arguments reports a working key.
  // Build one only after the provider has accepted the key.
  bool ok = true;
};

// ---- The field tables of the reply records (replies.cpp), each named as the page names its
// type. ----

extern const json::Shape kDocumentInfo;
// The codecs below take these shapes as template arguments by reference, which needs only the
// declaration. The field tables can therefore stay in replies.cpp, and a change to one does not
// recompile what includes this header.
extern const json::Shape kChunk;
extern const json::Shape kFileStatus;
// The record structs above already hold the plain names, so the codecs for kOutline, kLocated,
// kAuthorship, kReadiness and kKeyTest are called OutlineReply, LocatedReply and so on.
extern const json::Shape kOutline;
extern const json::Shape kLocated;
extern const json::Shape kAuthorship;
extern const json::Shape kReview;
extern const json::Shape kGitReview;
extern const json::Shape kPrepared;
extern const json::Shape kKept;
extern const json::Shape kImageAsset;
extern const json::Shape kSavePlan;
extern const json::Shape kPlan;
extern const json::Shape kReadiness;
extern const json::Shape kAiSettings;
extern const json::Shape kKeyTest;
extern const json::Shape kProxyTest;
extern const json::Shape kAiUpdate;
extern const json::Shape kDirectoryPage;
extern const json::Shape kChangeEvent;
extern const json::Shape kMoved;
extern const json::Shape kTrashFailure;
extern const json::Shape kTheme;
extern const json::Shape kDefaultAppStatus;
extern const json::Shape kRecentEntry;
extern const json::Shape kTemplateSummary;
extern const json::Shape kConversionProgress;
extern const json::Shape kVersion;
extern const json::Shape kComparison;
extern const json::Shape kRestored;
extern const json::Shape kHistoryStats;
// No codec in this header names this shape, nor kRecentChoice, kPublishedImage, kLoss or kCheck.
// They describe records nested in other replies, and the tables in replies.cpp refer to them.
extern const json::Shape kPresetSummary;
extern const json::Shape kRecentChoice;
extern const json::Shape kPresetList;
extern const json::Shape kPublishedImage;
extern const json::Shape kLoss;
extern const json::Shape kCheck;
extern const json::Shape kPublished;
extern const json::Shape kTestKit;
extern const json::Shape kSiteExists;
extern const json::Shape kSiteWritten;
extern const json::Shape kLongImage;
extern const json::Shape kLongImageSaved;

// ---- Codecs of whole replies. ----

// No reply: the page receives null, the arm answers a Status.
struct Nothing {
  using type = void;
  // There is no value function, because a void type has no object to pass to one. Code that writes
  // replies has to treat a void type apart. The kind still counts as Replied, since void is a type
  // too.
  static void describe(json::Describer& out) { out.word("null"); }
};

// A JSON text written already (compact, members in byte order), carried as it is.
struct JsonText {
  using type = std::string;
  static void describe(json::Describer& out) { out.word("json"); }
  // The text becomes one node of the value tree and is not taken apart, so whoever makes it
  // answers for its being valid JSON with its members in order.
  static nlohmann::json value(const type& text) { return support::json::written(text); }
};

// A record kept where others share it (a cached comparison), written as C writes it.
template <class C>
struct Shared {
  using type = std::shared_ptr<const typename C::type>;
  // The sharing is invisible to the page: it is told the same type as for C itself.
  static void describe(json::Describer& out) { C::describe(out); }
  // The pointer is followed without a test, so an arm must answer a record that exists. Holding
  // the shared pointer keeps the record alive while it is written, even if the cache drops it
  // meanwhile, and the const type keeps the writer from changing what others read.
  static nlohmann::json value(const type& shared) { return C::value(*shared); }
};

using Info = json::Nested<document::DocumentInfo, kDocumentInfo>;
using FileStatus = json::Nested<conflicts::FileStatus, kFileStatus>;
using Statuses = json::Map<FileStatus>;
using Chunk = json::Nested<document::Chunk, kChunk>;
using OutlineReply = json::Nested<Outline, kOutline>;
using LocatedReply = json::Nested<Located, kLocated>;
using AuthorshipReply = json::Nested<Authorship, kAuthorship>;
using Review = json::Nested<conflicts::Review, kReview>;
using GitReview = json::Nested<git::Review, kGitReview>;
using Prepared = json::Nested<conflicts::Prepared, kPrepared>;
using Kept = json::Nested<conflicts::Kept, kKept>;
using Asset = json::Nested<assets::ImageAsset, kImageAsset>;
using SavePlan = json::Nested<assets::SavePlan, kSavePlan>;
using Plan = json::Nested<search::document::Plan, kPlan>;
using ReadinessReply = json::Nested<Readiness, kReadiness>;
using Session =
    json::Optional<json::Nested<session::WindowSnapshot, session::kWindowSnapshotShape>>;
using AiSettings = json::Nested<ai::config::Public, kAiSettings>;
using Catalog = json::Nested<ai::catalog::Catalog, ai::catalog::kCatalogShape>;
using KeyTestReply = json::Nested<KeyTest, kKeyTest>;
using ProxyTest = json::Nested<ai::proxy::Tested, kProxyTest>;
using AiUpdate = json::Nested<ai::jobs::Update, kAiUpdate>;
using DirectoryPage = json::Nested<filesystem::Page, kDirectoryPage>;
using Events = json::List<json::Nested<watcher::ChangeEvent, kChangeEvent>>;
using Moved = json::Nested<engine::Moved, kMoved>;
using TrashFailures = json::List<json::Nested<engine::TrashFailure, kTrashFailure>>;
using Texts = json::List<json::String>;
using Themes = json::List<json::Nested<themes::Theme, kTheme>>;
using DefaultApp = json::Nested<platform::default_app::State, kDefaultAppStatus>;
using Recent = json::List<json::Nested<recent::Entry, kRecentEntry>>;
using Settings = json::Nested<config::Settings, config::kSettingsShape>;
using Recoveries = json::List<json::Nested<document::Recovery, document::kRecoveryShape>>;
using Templates = json::List<json::Nested<conversion::templates::Summary, kTemplateSummary>>;
using ConversionProgress = json::Nested<conversion::jobs::Progress, kConversionProgress>;
using Version = json::Nested<history::Version, kVersion>;
using Versions = json::List<Version>;
using Comparison = Shared<json::Nested<history::diff::Comparison, kComparison>>;
using Restored = json::Nested<history::Restored, kRestored>;
using HistoryStats = json::Nested<history::store::Stats, kHistoryStats>;
using PresetList = json::Nested<publish::pipeline::PresetList, kPresetList>;
using Published = json::Nested<publish::pipeline::Published, kPublished>;
using TestKit = json::Nested<publish::test_kit::Kit, kTestKit>;
// A static-site post's answer: the entries in its way, or the post written.
struct SiteReply {
  using type = publish::site::SiteReply;
  using Exists = json::Nested<publish::site::SiteExists, kSiteExists>;
  using Written = json::Nested<publish::site::SiteWritten, kSiteWritten>;
  // Declares a union of the two records. Like Shared and JsonText, this codec has no write
  // function, which the field codecs in replies.cpp do have, so it serves as a whole reply and not
  // as a member of a record.
  static void describe(json::Describer& out);
  // Chooses the codec by the alternative the variant holds at that moment.
  static nlohmann::json value(const type& reply);
};
using LongImage = json::Nested<publish::long_image::LongImage, kLongImage>;
using LongImageSaved = json::Nested<publish::long_image::LongImageSaved, kLongImageSaved>;
using ScreenshotSummary = json::Nested<screenshot::Summary, screenshot::kSummaryShape>;
using ScreenshotDescription =
    json::Optional<json::Nested<screenshot::Description, screenshot::kDescriptionShape>>;
using ScreenshotOutcome = json::Nested<screenshot::Outcome, screenshot::kOutcomeShape>;
using ScreenshotTaken = json::Nested<screenshot::Taken, screenshot::kTakenShape>;
using ScreenshotRegistration =
    json::Nested<screenshot::Registration, screenshot::kRegistrationShape>;

// One request kind's reply as tools/request_types reads it.
struct Declaration {
  // A view of the kind's own kName, so the entry copies no characters.
  std::string_view kind;
  // A plain pointer to the static describe that ReplyOf inherits. The reader calls it with a
  // Describer to learn the type and needs no reply object for that.
  json::Describer::Describe describe;
};

// The replies of every kind that declares one, in the order of Request::Kinds.
std::span<const Declaration> declarations();

}  // namespace kimbet::commands::replies

namespace kimbet::commands {

// The codec of a request kind's reply; none for a kind this build does not answer.
template <class Kind>
struct ReplyOf {};

template <class Kind>
concept Replied = requires {
  typename ReplyOf<Kind>::type;
};

// clang-format off
template <> struct ReplyOf<Request::AiSettings> : replies::AiSettings {};
// Shares its codec with AiSettings, as do the next two kinds: a request that changes the settings
// answers the full record, so the page can replace what it holds without asking again.
template <> struct ReplyOf<Request::ConfigureAi> : replies::AiSettings {};
template <> struct ReplyOf<Request::AiProxyPassword> : replies::AiSettings {};
template <> struct ReplyOf<Request::ConfigureAiActions> : replies::AiSettings {};
template <> struct ReplyOf<Request::AiCatalog> : replies::Catalog {};
template <> struct ReplyOf<Request::AiCatalogRefresh> : replies::Catalog {};
template <> struct ReplyOf<Request::AiTestKey> : replies::KeyTestReply {};
template <> struct ReplyOf<Request::AiTestProxy> : replies::ProxyTest {};
// Derives from a json codec directly, because a bare string has no members and so needs no Shape
// or alias.
template <> struct ReplyOf<Request::StartAi> : json::String {};
template <> struct ReplyOf<Request::AiUpdate> : replies::AiUpdate {};
// Answers null on success. The specialisation is still needed: without it the kind would not count
// as Replied and would be missing from declarations().
template <> struct ReplyOf<Request::CancelAi> : replies::Nothing {};
template <> struct ReplyOf<Request::ReleaseAi> : replies::Nothing {};
template <> struct ReplyOf<Request::Convert> : json::String {};
template <> struct ReplyOf<Request::Conversion> : replies::ConversionProgress {};
template <> struct ReplyOf<Request::CancelConversion> : replies::Nothing {};
template <> struct ReplyOf<Request::ReleaseConversion> : replies::Nothing {};
template <> struct ReplyOf<Request::OpenConversion> : replies::Nothing {};
template <> struct ReplyOf<Request::AcceptImport> : replies::Info {};
// One object with a FileStatus under each key. Its values have the same form as the single answer
// to Request::Status, so the page can read both with the same code.
template <> struct ReplyOf<Request::Statuses> : replies::Statuses {};
template <> struct ReplyOf<Request::ReviewConflict> : replies::Review {};
template <> struct ReplyOf<Request::GitReview> : replies::GitReview {};
template <> struct ReplyOf<Request::PrepareDisk> : replies::Prepared {};
// The same codec as for Request::Chunk, so text from the disk and text from an open document reach
// the page in one form.
template <> struct ReplyOf<Request::DiskChunk> : replies::Chunk {};
template <> struct ReplyOf<Request::AdoptDisk> : replies::Info {};
template <> struct ReplyOf<Request::KeepMine> : replies::Kept {};
template <> struct ReplyOf<Request::Outline> : replies::OutlineReply {};
// The optional stands around the whole record, so the reply itself may be empty and the page must
// check for that before it reads a member. LocateDropped and ScreenshotFrame answer in the same
// way.
template <> struct ReplyOf<Request::WindowSession> : replies::Session {};
template <> struct ReplyOf<Request::SaveWindow> : replies::Nothing {};
template <> struct ReplyOf<Request::WindowClosed> : replies::Nothing {};
template <> struct ReplyOf<Request::AssetImport> : replies::Asset {};
template <> struct ReplyOf<Request::PrepareAssets> : replies::SavePlan {};
template <> struct ReplyOf<Request::RevealAsset> : replies::Nothing {};
template <> struct ReplyOf<Request::OpenedFiles> : replies::Texts {};
// This search and FileSearch answer the same Plan, so a change to that record reaches both.
template <> struct ReplyOf<Request::TextSearch> : replies::Plan {};
template <> struct ReplyOf<Request::FileSearch> : replies::Plan {};
template <> struct ReplyOf<Request::Ready> : replies::ReadinessReply {};
template <> struct ReplyOf<Request::Locate> : replies::LocatedReply {};
template <> struct ReplyOf<Request::Open> : replies::Info {};
template <> struct ReplyOf<Request::OpenUntitled> : replies::Info {};
template <> struct ReplyOf<Request::Chunk> : replies::Chunk {};
template <> struct ReplyOf<Request::Edit> : replies::Info {};
template <> struct ReplyOf<Request::Authorship> : replies::AuthorshipReply {};
template <> struct ReplyOf<Request::Save> : replies::Info {};
template <> struct ReplyOf<Request::Rename> : replies::Info {};
template <> struct ReplyOf<Request::RenamePath> : json::Path {};
template <> struct ReplyOf<Request::CreateDirectory> : json::Path {};
template <> struct ReplyOf<Request::RemoveDirectory> : replies::Nothing {};
template <> struct ReplyOf<Request::MovePath> : replies::Moved {};
// Lists the failures and not the successes: an empty list means that none was recorded. Since each
// entry carries its own path and error, a request that failed for some paths can still be answered
// as a normal reply.
template <> struct ReplyOf<Request::Trash> : replies::TrashFailures {};
template <> struct ReplyOf<Request::ClearRecent> : replies::Nothing {};
template <> struct ReplyOf<Request::RevealDocument> : replies::Nothing {};
template <> struct ReplyOf<Request::RevealPath> : replies::Nothing {};
template <> struct ReplyOf<Request::OpenExternal> : replies::Nothing {};
template <> struct ReplyOf<Request::ReadText> : json::String {};
template <> struct ReplyOf<Request::LocateDropped> : json::Optional<json::Path> {};
template <> struct ReplyOf<Request::ForgetRecent> : replies::Nothing {};
template <> struct ReplyOf<Request::Close> : replies::Nothing {};
// The tree arrives as finished JSON text, so its form is declared only as "json" and no field
// table describes it.
template <> struct ReplyOf<Request::MarkdownAst> : replies::JsonText {};
template <> struct ReplyOf<Request::Image> : json::String {};
template <> struct ReplyOf<Request::Workspace> : json::Path {};
template <> struct ReplyOf<Request::Directory> : replies::DirectoryPage {};
template <> struct ReplyOf<Request::Files> : replies::Texts {};
template <> struct ReplyOf<Request::Themes> : replies::Themes {};
template <> struct ReplyOf<Request::DefaultApp> : replies::DefaultApp {};
template <> struct ReplyOf<Request::SetDefaultApp> : replies::DefaultApp {};
template <> struct ReplyOf<Request::SetTextDefaultApp> : replies::DefaultApp {};
template <> struct ReplyOf<Request::DuplicateTheme> : json::String {};
template <> struct ReplyOf<Request::RevealThemes> : json::Path {};
template <> struct ReplyOf<Request::Recent> : replies::Recent {};
template <> struct ReplyOf<Request::Settings> : replies::Settings {};
template <> struct ReplyOf<Request::FirstRun> : json::Boolean {};
template <> struct ReplyOf<Request::Configure> : replies::Nothing {};
template <> struct ReplyOf<Request::Recoveries> : replies::Recoveries {};
template <> struct ReplyOf<Request::Recover> : replies::Info {};
template <> struct ReplyOf<Request::Events> : replies::Events {};
template <> struct ReplyOf<Request::Status> : replies::FileStatus {};
template <> struct ReplyOf<Request::CancelSearch> : replies::Nothing {};
template <> struct ReplyOf<Request::ExportTemplates> : replies::Templates {};
template <> struct ReplyOf<Request::HistoryList> : replies::Versions {};
template <> struct ReplyOf<Request::HistoryText> : json::String {};
// Goes through Shared, so the arm answers a shared pointer to a const comparison and not a
// comparison by value.
template <> struct ReplyOf<Request::HistoryCompare> : replies::Comparison {};
// Restoring a version and restoring one block give the same record, so the page can apply either
// result in the same way.
template <> struct ReplyOf<Request::HistoryRestore> : replies::Restored {};
template <> struct ReplyOf<Request::HistoryRestoreBlock> : replies::Restored {};
// Answers a single Version in the form HistoryList uses for its entries, so the page can put it in
// the place of the old entry.
template <> struct ReplyOf<Request::HistoryName> : replies::Version {};
template <> struct ReplyOf<Request::HistoryForget> : replies::Nothing {};
template <> struct ReplyOf<Request::HistoryClear> : replies::Nothing {};
template <> struct ReplyOf<Request::HistoryStats> : replies::HistoryStats {};
template <> struct ReplyOf<Request::HistorySeal> : replies::Nothing {};
template <> struct ReplyOf<Request::PublishPresets> : replies::PresetList {};
// Preview and copy share the Published record, so a field added for one of them is sent for the
// other as well.
template <> struct ReplyOf<Request::PublishPreview> : replies::Published {};
template <> struct ReplyOf<Request::PublishCopy> : replies::Published {};
template <> struct ReplyOf<Request::PublishTestKit> : replies::TestKit {};
template <> struct ReplyOf<Request::ClipboardImage> : json::String {};
// The one kind here whose reply can take either of two record forms; the page has to find out
// which of them it received.
template <> struct ReplyOf<Request::PublishSiteWrite> : replies::SiteReply {};
template <> struct ReplyOf<Request::PublishLongImage> : replies::LongImage {};
template <> struct ReplyOf<Request::PublishLongImageSave> : replies::LongImageSaved {};
template <> struct ReplyOf<Request::ScreenshotStart> : replies::ScreenshotSummary {};
template <> struct ReplyOf<Request::ScreenshotFrame> : replies::ScreenshotDescription {};
template <> struct ReplyOf<Request::ScreenshotShown> : replies::Nothing {};
template <> struct ReplyOf<Request::ScreenshotFinish> : replies::ScreenshotOutcome {};
template <> struct ReplyOf<Request::ScreenshotCancel> : replies::Nothing {};
template <> struct ReplyOf<Request::ScreenshotTake> : replies::ScreenshotTaken {};
template <> struct ReplyOf<Request::ScreenshotShortcut> : replies::ScreenshotRegistration {};
template <> struct ReplyOf<Request::ScreenshotShortcutHold> : replies::Nothing {};
template <> struct ReplyOf<Request::ScreenshotSettings> : replies::Nothing {};
template <> struct ReplyOf<Request::ScreenshotLog> : replies::Nothing {};
// clang-format on

}  // namespace kimbet::commands
