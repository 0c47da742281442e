#pragma once
// commands::Request: the typed form of every request the front end sends, one variant per
// kind in the order of the kind table (which is also the order of the unknown-kind list).
// A kind's wire name is its variant's name with the first letter lowered ("openUntitled");
// its fields are members in declaration order, which is the order of its array form.
//
// Each field kind's `shape()` is its descriptor table (commands/decode/wire.h): JSON names,
// presence and codecs, from which both forms are decoded and the object form written.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ai/config.h"
#include "ai/inputs.h"
#include "assets/input.h"
#include "config/settings.h"
#include "conversion/jobs/input.h"
#include "edits/change.h"
#include "error/result.h"
#include "filesystem/collision.h"
#include "publish/options.h"
#include "screenshot/outputs.h"
#include "search/query.h"
#include "session/window_snapshot.h"

namespace kimbet::support::json {
class Value;
}

namespace kimbet::commands {

namespace decode {
struct Shape;
}

struct Request {
  struct AiSettings {
    bool operator==(const AiSettings&) const = default;
  };
  struct ConfigureAi {
    ai::config::Config config;
    // absent or null: no stored key changes; empty: the stored key is removed
    std::optional<std::string> key;
    static const decode::Shape& shape();
    bool operator==(const ConfigureAi&) const = default;
  };
  struct AiProxyPassword {
    std::string password;  // empty: the stored password is removed
    static const decode::Shape& shape();
    bool operator==(const AiProxyPassword&) const = default;
  };
  struct ConfigureAiActions {
    std::vector<ai::actions::Action> actions;  // the whole stored list, in order
    static const decode::Shape& shape();
    bool operator==(const ConfigureAiActions&) const = default;
  };
  struct AiCatalog {
    bool operator==(const AiCatalog&) const = default;
  };
  struct AiCatalogRefresh {
    bool operator==(const AiCatalogRefresh&) const = default;
  };
  struct AiTestKey {
    bool operator==(const AiTestKey&) const = default;
  };
  struct AiTestProxy {
    bool operator==(const AiTestProxy&) const = default;
  };
  struct StartAi {
    ai::Input input;
    static const decode::Shape& shape();
    bool operator==(const StartAi&) const = default;
  };
  struct AiUpdate {
    std::string id;            // the job
    std::uint64_t offset = 0;  // bytes of the output the caller holds
    static const decode::Shape& shape();
    bool operator==(const AiUpdate&) const = default;
  };
  struct CancelAi {
    std::string id;  // the job
    static const decode::Shape& shape();
    bool operator==(const CancelAi&) const = default;
  };
  struct ReleaseAi {
    std::string id;  // the job
    static const decode::Shape& shape();
    bool operator==(const ReleaseAi&) const = default;
  };
  struct Convert {
    conversion::jobs::Input input;
    static const decode::Shape& shape();
    bool operator==(const Convert&) const = default;
  };
  struct Conversion {
    std::string id;  // the job
    static const decode::Shape& shape();
    bool operator==(const Conversion&) const = default;
  };
  struct CancelConversion {
    std::string id;  // the job
    static const decode::Shape& shape();
    bool operator==(const CancelConversion&) const = default;
  };
  struct ReleaseConversion {
    std::string id;  // the job
    static const decode::Shape& shape();
    bool operator==(const ReleaseConversion&) const = default;
  };
  struct AcceptImport {
    std::string id;        // a finished import job
    std::string markdown;  // the text to open
    static const decode::Shape& shape();
    bool operator==(const AcceptImport&) const = default;
  };
  struct Statuses {
    std::vector<std::string> ids;
    static const decode::Shape& shape();
    bool operator==(const Statuses&) const = default;
  };
  struct ReviewConflict {
    std::string id;
    static const decode::Shape& shape();
    bool operator==(const ReviewConflict&) const = default;
  };
  struct GitReview {
    std::string id;
    static const decode::Shape& shape();
    bool operator==(const GitReview&) const = default;
  };
  struct PrepareDisk {
    std::string id;
    std::uint64_t revision = 0;
    std::optional<std::string> expected;  // the disk-state token the front end saw, if any
    static const decode::Shape& shape();
    bool operator==(const PrepareDisk&) const = default;
  };
  struct DiskChunk {
    std::string id;
    std::string token;       // the disk token of the held snapshot
    std::uint64_t from = 0;  // UTF-16 offset into the snapshot's text
    static const decode::Shape& shape();
    bool operator==(const DiskChunk&) const = default;
  };
  struct AdoptDisk {
    std::string id;
    std::string token;
    static const decode::Shape& shape();
    bool operator==(const AdoptDisk&) const = default;
  };
  struct KeepMine {
    std::string id;
    std::uint64_t revision = 0;
    std::string expected;  // the disk-state token of the comparison
    static const decode::Shape& shape();
    bool operator==(const KeepMine&) const = default;
  };
  struct Outline {
    std::string id;
    std::uint64_t revision = 0;
    static const decode::Shape& shape();
    bool operator==(const Outline&) const = default;
  };
  struct WindowSession {
    bool operator==(const WindowSession&) const = default;
  };
  struct SaveWindow {
    session::WindowSnapshot snapshot;
    static const decode::Shape& shape();
    bool operator==(const SaveWindow&) const = default;
  };
  struct WindowClosed {
    bool operator==(const WindowClosed&) const = default;
  };
  struct AssetImport {
    std::string id;
    assets::Input input;
    static const decode::Shape& shape();
    bool operator==(const AssetImport&) const = default;
  };
  struct PrepareAssets {
    std::string id;
    std::filesystem::path path;  // the file the document is about to be saved as
    std::uint64_t revision = 0;
    static const decode::Shape& shape();
    bool operator==(const PrepareAssets&) const = default;
  };
  struct RevealAsset {
    std::string id;
    std::string src;  // the link as the text writes it
    static const decode::Shape& shape();
    bool operator==(const RevealAsset&) const = default;
  };
  struct OpenedFiles {
    bool operator==(const OpenedFiles&) const = default;
  };
  struct TextSearch {
    std::string id;
    std::uint64_t revision = 0;
    std::vector<search::TextSegment> segments;
    search::Query query;
    std::optional<std::string> replacement;  // none: matches only
    static const decode::Shape& shape();
    bool operator==(const TextSearch&) const = default;
  };
  struct FileSearch {
    std::string id;
    search::Query query;
    std::uint64_t from = 0;  // UTF-16 range of the whole text
    std::uint64_t to = 0;
    std::optional<std::string> replacement;  // none: matches only
    static const decode::Shape& shape();
    bool operator==(const FileSearch&) const = default;
  };
  struct Ready {
    bool operator==(const Ready&) const = default;
  };
  struct Locate {
    std::string id;
    std::uint64_t line = 0;  // counted from 1
    static const decode::Shape& shape();
    bool operator==(const Locate&) const = default;
  };
  struct Open {
    std::optional<std::filesystem::path> path;  // none: a new, empty document
    static const decode::Shape& shape();
    bool operator==(const Open&) const = default;
  };
  struct OpenUntitled {
    std::string text;
    static const decode::Shape& shape();
    bool operator==(const OpenUntitled&) const = default;
  };
  struct Chunk {
    std::string id;
    std::uint64_t from = 0;
    std::uint64_t length = 0;  // UTF-16 units asked for
    static const decode::Shape& shape();
    bool operator==(const Chunk&) const = default;
  };
  struct Edit {
    std::string id;
    std::uint64_t revision = 0;  // the revision the changes were made against
    std::vector<edits::Change> changes;
    // the spans once the changes are in; none differs from an empty list
    std::optional<std::vector<edits::Span>> authorship;
    static const decode::Shape& shape();
    bool operator==(const Edit&) const = default;
  };
  struct Authorship {
    std::string id;
    static const decode::Shape& shape();
    bool operator==(const Authorship&) const = default;
  };
  struct Save {
    std::string id;
    std::optional<std::filesystem::path> path;  // none: the document's own file
    static const decode::Shape& shape();
    bool operator==(const Save&) const = default;
  };
  struct Rename {
    std::string id;
    std::string name;  // the new file name
    static const decode::Shape& shape();
    bool operator==(const Rename&) const = default;
  };
  struct RenamePath {
    std::filesystem::path path;
    std::string name;  // one name, no folder
    static const decode::Shape& shape();
    bool operator==(const RenamePath&) const = default;
  };
  struct CreateDirectory {
    std::filesystem::path path;
    static const decode::Shape& shape();
    bool operator==(const CreateDirectory&) const = default;
  };
  struct RemoveDirectory {
    std::filesystem::path path;
    static const decode::Shape& shape();
    bool operator==(const RemoveDirectory&) const = default;
  };
  struct MovePath {
    std::filesystem::path from;
    std::filesystem::path to;                        // the destination folder
    std::optional<filesystem::Collision> collision;  // none on the first attempt
    static const decode::Shape& shape();
    bool operator==(const MovePath&) const = default;
  };
  struct Trash {
    std::vector<std::filesystem::path> paths;
    static const decode::Shape& shape();
    bool operator==(const Trash&) const = default;
  };
  struct ClearRecent {
    bool operator==(const ClearRecent&) const = default;
  };
  struct RevealDocument {
    std::string id;
    static const decode::Shape& shape();
    bool operator==(const RevealDocument&) const = default;
  };
  struct RevealPath {
    std::filesystem::path path;
    static const decode::Shape& shape();
    bool operator==(const RevealPath&) const = default;
  };
  struct OpenExternal {
    std::string url;
    static const decode::Shape& shape();
    bool operator==(const OpenExternal&) const = default;
  };
  struct ReadText {
    std::filesystem::path path;
    static const decode::Shape& shape();
    bool operator==(const ReadText&) const = default;
  };
  struct LocateDropped {
    std::string name;              // without folder
    std::uint64_t size = 0;        // bytes
    std::int64_t modified_ms = 0;  // milliseconds since 1970 UTC
    static const decode::Shape& shape();
    bool operator==(const LocateDropped&) const = default;
  };
  struct ForgetRecent {
    std::filesystem::path path;
    static const decode::Shape& shape();
    bool operator==(const ForgetRecent&) const = default;
  };
  struct Close {
    std::string id;
    bool discard = false;  // close even with unsaved changes
    static const decode::Shape& shape();
    bool operator==(const Close&) const = default;
  };
  struct MarkdownAst {
    std::string id;
    static const decode::Shape& shape();
    bool operator==(const MarkdownAst&) const = default;
  };
  struct Image {
    std::string id;
    std::string src;
    static const decode::Shape& shape();
    bool operator==(const Image&) const = default;
  };
  struct Workspace {
    std::filesystem::path path;
    static const decode::Shape& shape();
    bool operator==(const Workspace&) const = default;
  };
  struct Directory {
    std::filesystem::path path;
    std::uint64_t offset = 0;  // 0, then the next entry the previous page gave
    static const decode::Shape& shape();
    bool operator==(const Directory&) const = default;
  };
  struct Files {
    bool operator==(const Files&) const = default;
  };
  struct Themes {
    bool operator==(const Themes&) const = default;
  };
  struct DefaultApp {
    bool operator==(const DefaultApp&) const = default;
  };
  struct SetDefaultApp {
    bool operator==(const SetDefaultApp&) const = default;
  };
  struct SetTextDefaultApp {
    bool operator==(const SetTextDefaultApp&) const = default;
  };
  struct DuplicateTheme {
    std::string name;
    std::map<std::string, std::string> tokens;  // token name without "--" -> CSS value
    static const decode::Shape& shape();
    bool operator==(const DuplicateTheme&) const = default;
  };
  struct RevealThemes {
    bool operator==(const RevealThemes&) const = default;
  };
  struct Recent {
    bool operator==(const Recent&) const = default;
  };
  struct Settings {
    bool operator==(const Settings&) const = default;
  };
  struct FirstRun {
    bool operator==(const FirstRun&) const = default;
  };
  struct Configure {
    config::Settings settings;
    static const decode::Shape& shape();
    bool operator==(const Configure&) const = default;
  };
  struct Recoveries {
    bool operator==(const Recoveries&) const = default;
  };
  struct Recover {
    std::string id;  // the recovery record
    static const decode::Shape& shape();
    bool operator==(const Recover&) const = default;
  };
  struct Events {
    std::uint64_t after = 0;  // the last sequence number seen
    static const decode::Shape& shape();
    bool operator==(const Events&) const = default;
  };
  struct Status {
    std::string id;
    static const decode::Shape& shape();
    bool operator==(const Status&) const = default;
  };
  struct CancelSearch {
    std::string id;  // the search
    static const decode::Shape& shape();
    bool operator==(const CancelSearch&) const = default;
  };
  struct ExportTemplates {
    bool operator==(const ExportTemplates&) const = default;
  };
  struct PublishPresets {
    std::optional<std::string> id;  // none: asked without a document
    static const decode::Shape& shape();
    bool operator==(const PublishPresets&) const = default;
  };
  struct PublishPreview {
    publish::Options options;
    static const decode::Shape& shape();
    bool operator==(const PublishPreview&) const = default;
  };
  struct PublishCopy {
    publish::Options options;
    static const decode::Shape& shape();
    bool operator==(const PublishCopy&) const = default;
  };
  struct PublishLongImage {
    publish::long_image::LongOptions long_options;  // "long"
    publish::Options options;
    static const decode::Shape& shape();
    bool operator==(const PublishLongImage&) const = default;
  };
  struct PublishLongImageSave {
    publish::long_image::LongOptions long_options;  // "long"
    std::filesystem::path folder;
    publish::Options options;
    static const decode::Shape& shape();
    bool operator==(const PublishLongImageSave&) const = default;
  };
  struct PublishSiteWrite {
    publish::site::SiteOptions site;
    publish::Options options;
    static const decode::Shape& shape();
    bool operator==(const PublishSiteWrite&) const = default;
  };
  struct PublishTestKit {
    std::filesystem::path folder;
    publish::Options options;
    static const decode::Shape& shape();
    bool operator==(const PublishTestKit&) const = default;
  };
  struct ClipboardImage {
    std::string id;
    std::string src;
    static const decode::Shape& shape();
    bool operator==(const ClipboardImage&) const = default;
  };
  struct HistoryList {
    std::string id;
    static const decode::Shape& shape();
    bool operator==(const HistoryList&) const = default;
  };
  struct HistoryText {
    std::int64_t version = 0;
    static const decode::Shape& shape();
    bool operator==(const HistoryText&) const = default;
  };
  struct HistoryCompare {
    std::string id;
    std::int64_t version = 0;
    static const decode::Shape& shape();
    bool operator==(const HistoryCompare&) const = default;
  };
  struct HistoryRestore {
    std::string id;
    std::int64_t version = 0;
    static const decode::Shape& shape();
    bool operator==(const HistoryRestore&) const = default;
  };
  struct HistoryRestoreBlock {
    std::string id;
    std::int64_t version = 0;
    std::uint64_t block = 0;  // index in the comparison's blocks
    static const decode::Shape& shape();
    bool operator==(const HistoryRestoreBlock&) const = default;
  };
  struct HistoryName {
    std::int64_t version = 0;
    std::optional<std::string> name;  // none removes the name
    static const decode::Shape& shape();
    bool operator==(const HistoryName&) const = default;
  };
  struct HistoryForget {
    std::string id;
    static const decode::Shape& shape();
    bool operator==(const HistoryForget&) const = default;
  };
  struct HistoryClear {
    bool operator==(const HistoryClear&) const = default;
  };
  struct HistoryStats {
    bool operator==(const HistoryStats&) const = default;
  };
  struct HistorySeal {
    std::string id;
    std::optional<std::string> cause;  // "ai:" and an action id, or none
    static const decode::Shape& shape();
    bool operator==(const HistorySeal&) const = default;
  };
  struct ScreenshotStart {
    bool operator==(const ScreenshotStart&) const = default;
  };
  struct ScreenshotFrame {
    std::uint64_t monitor = 0;
    static const decode::Shape& shape();
    bool operator==(const ScreenshotFrame&) const = default;
  };
  struct ScreenshotShown {
    std::uint64_t monitor = 0;
    static const decode::Shape& shape();
    bool operator==(const ScreenshotShown&) const = default;
  };
  struct ScreenshotFinish {
    screenshot::Output output;
    std::string png;   // a PNG file in base64
    std::string name;  // the picture's file name
    static const decode::Shape& shape();
    bool operator==(const ScreenshotFinish&) const = default;
  };
  struct ScreenshotCancel {
    bool operator==(const ScreenshotCancel&) const = default;
  };
  struct ScreenshotTake {
    bool operator==(const ScreenshotTake&) const = default;
  };
  struct ScreenshotShortcut {
    std::string accelerator;  // such as "Control+Alt+S"
    static const decode::Shape& shape();
    bool operator==(const ScreenshotShortcut&) const = default;
  };
  struct ScreenshotShortcutHold {
    bool operator==(const ScreenshotShortcutHold&) const = default;
  };
  struct ScreenshotSettings {
    bool operator==(const ScreenshotSettings&) const = default;
  };
  struct ScreenshotLog {
    std::string message;
    static const decode::Shape& shape();
    bool operator==(const ScreenshotLog&) const = default;
  };

  using Kinds = std::variant<
      AiSettings, ConfigureAi, AiProxyPassword, ConfigureAiActions, AiCatalog, AiCatalogRefresh,
      AiTestKey, AiTestProxy, StartAi, AiUpdate, CancelAi, ReleaseAi, Convert, Conversion,
      CancelConversion, ReleaseConversion, AcceptImport, Statuses, ReviewConflict, GitReview,
      PrepareDisk, DiskChunk, AdoptDisk, KeepMine, Outline, WindowSession, SaveWindow, WindowClosed,
      AssetImport, PrepareAssets, RevealAsset, OpenedFiles, TextSearch, FileSearch, Ready, Locate,
      Open, OpenUntitled, Chunk, Edit, Authorship, Save, Rename, RenamePath, CreateDirectory,
      RemoveDirectory, MovePath, Trash, ClearRecent, RevealDocument, RevealPath, OpenExternal,
      ReadText, LocateDropped, ForgetRecent, Close, MarkdownAst, Image, Workspace, Directory, Files,
      Themes, DefaultApp, SetDefaultApp, SetTextDefaultApp, DuplicateTheme, RevealThemes, Recent,
      Settings, FirstRun, Configure, Recoveries, Recover, Events, Status, CancelSearch,
      ExportTemplates, PublishPresets, PublishPreview, PublishCopy, PublishLongImage,
      PublishLongImageSave, PublishSiteWrite, PublishTestKit, ClipboardImage, HistoryList,
      HistoryText, HistoryCompare, HistoryRestore, HistoryRestoreBlock, HistoryName, HistoryForget,
      HistoryClear, HistoryStats, HistorySeal, ScreenshotStart, ScreenshotFrame, ScreenshotShown,
      ScreenshotFinish, ScreenshotCancel, ScreenshotTake, ScreenshotShortcut,
      ScreenshotShortcutHold, ScreenshotSettings, ScreenshotLog>;

  Kinds value;

  // The kind's wire name ("openUntitled").
  std::string_view kind() const;
  // The object form: "type" first, then the fields in declaration order (flattened records
  // inline). Decoding it gives an equal request.
  std::string to_json() const;

  bool operator==(const Request&) const = default;
};

// Decodes the value of the invoke argument "request". A value nested deeper than 128
// arrays and objects is refused before anything walks it ("recursion limit exceeded").
// Refusals are Invalid carrying the first error's message alone ("missing field `type`",
// "unknown variant `Open`, expected one of `aiSettings`, ...").
Result<Request> decode_request(const json::Value& request);

// Parses one JSON text (at most 128 levels deep) and decodes it; a text that is not JSON
// fails with the reader's error and its position.
Result<Request> decode_request_text(std::string_view text);

// Decodes the "query" argument of the search command by the rules of requests.
Result<search::Query> decode_query(const json::Value& query);

// The failed invoke's text for a refusal: "invalid args `request` for command `request`: {}".
std::string invalid_args(std::string_view message);

}  // namespace kimbet::commands
