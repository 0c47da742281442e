#pragma once
// commands::Request: the typed form of every request the front end sends, one variant per
// kind in the order of `Kinds` (which is also the order of the unknown-kind list). Each
// kind is declared here once, whole:
//  - `kName`: its wire name, the variant's name with the first letter lowered;
//  - `kOwned`, where present: the kind names a document of the calling window in "id", and
//    the dispatcher runs it only when no other window owns that document (`Owned`);
//  - its fields, members in declaration order, which is the order of its array form;
//  - `shape`, where it has fields: its field table (json/record.h: JSON names, presence and
//    codecs), defined beside the other kinds of its subject in commands/decode/.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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
#include "json/reader.h"
#include "publish/options.h"
#include "screenshot/outputs.h"
#include "search/query.h"
#include "session/window_snapshot.h"

namespace kimbet::json {
struct Shape;
struct Tagged;
}  // namespace kimbet::json

namespace kimbet::commands {

struct Request {
  struct AiSettings {
    static constexpr std::string_view kName = "aiSettings";
    bool operator==(const AiSettings&) const = default;
  };
  struct ConfigureAi {
    static constexpr std::string_view kName = "configureAi";
    ai::config::Config config;
    // absent or null: no stored key changes; empty: the stored key is removed
    std::optional<std::string> key;
    static const json::Shape shape;
    bool operator==(const ConfigureAi&) const = default;
  };
  struct AiProxyPassword {
    static constexpr std::string_view kName = "aiProxyPassword";
    std::string password;  // empty: the stored password is removed
    static const json::Shape shape;
    bool operator==(const AiProxyPassword&) const = default;
  };
  struct ConfigureAiActions {
    static constexpr std::string_view kName = "configureAiActions";
    std::vector<ai::actions::Action> actions;  // the whole stored list, in order
    static const json::Shape shape;
    bool operator==(const ConfigureAiActions&) const = default;
  };
  struct AiCatalog {
    static constexpr std::string_view kName = "aiCatalog";
    bool operator==(const AiCatalog&) const = default;
  };
  struct AiCatalogRefresh {
    static constexpr std::string_view kName = "aiCatalogRefresh";
    bool operator==(const AiCatalogRefresh&) const = default;
  };
  struct AiTestKey {
    static constexpr std::string_view kName = "aiTestKey";
    bool operator==(const AiTestKey&) const = default;
  };
  struct AiTestProxy {
    static constexpr std::string_view kName = "aiTestProxy";
    bool operator==(const AiTestProxy&) const = default;
  };
  struct StartAi {
    static constexpr std::string_view kName = "startAi";
    ai::Input input;
    static const json::Shape shape;
    bool operator==(const StartAi&) const = default;
  };
  struct AiUpdate {
    static constexpr std::string_view kName = "aiUpdate";
    std::string id;            // the job
    std::uint64_t offset = 0;  // bytes of the output the caller holds
    static const json::Shape shape;
    bool operator==(const AiUpdate&) const = default;
  };
  struct CancelAi {
    static constexpr std::string_view kName = "cancelAi";
    std::string id;  // the job
    static const json::Shape shape;
    bool operator==(const CancelAi&) const = default;
  };
  struct ReleaseAi {
    static constexpr std::string_view kName = "releaseAi";
    std::string id;  // the job
    static const json::Shape shape;
    bool operator==(const ReleaseAi&) const = default;
  };
  struct Convert {
    static constexpr std::string_view kName = "convert";
    conversion::jobs::Input input;
    static const json::Shape shape;
    bool operator==(const Convert&) const = default;
  };
  struct Conversion {
    static constexpr std::string_view kName = "conversion";
    std::string id;  // the job
    static const json::Shape shape;
    bool operator==(const Conversion&) const = default;
  };
  struct CancelConversion {
    static constexpr std::string_view kName = "cancelConversion";
    std::string id;  // the job
    static const json::Shape shape;
    bool operator==(const CancelConversion&) const = default;
  };
  struct ReleaseConversion {
    static constexpr std::string_view kName = "releaseConversion";
    std::string id;  // the job
    static const json::Shape shape;
    bool operator==(const ReleaseConversion&) const = default;
  };
  struct OpenConversion {
    static constexpr std::string_view kName = "openConversion";
    std::string id;  // a finished export job
    static const json::Shape shape;
    bool operator==(const OpenConversion&) const = default;
  };
  struct AcceptImport {
    static constexpr std::string_view kName = "acceptImport";
    std::string id;        // a finished import job
    std::string markdown;  // the text to open
    static const json::Shape shape;
    bool operator==(const AcceptImport&) const = default;
  };
  struct Statuses {
    static constexpr std::string_view kName = "statuses";
    std::vector<std::string> ids;
    static const json::Shape shape;
    bool operator==(const Statuses&) const = default;
  };
  struct ReviewConflict {
    static constexpr std::string_view kName = "reviewConflict";
    std::string id;
    static const json::Shape shape;
    bool operator==(const ReviewConflict&) const = default;
  };
  struct GitReview {
    static constexpr std::string_view kName = "gitReview";
    std::string id;
    static const json::Shape shape;
    bool operator==(const GitReview&) const = default;
  };
  struct PrepareDisk {
    static constexpr std::string_view kName = "prepareDisk";
    static constexpr bool kOwned = true;
    std::string id;
    std::uint64_t revision = 0;
    std::optional<std::string> expected;  // the disk-state token the front end saw, if any
    static const json::Shape shape;
    bool operator==(const PrepareDisk&) const = default;
  };
  struct DiskChunk {
    static constexpr std::string_view kName = "diskChunk";
    std::string id;
    std::string token;       // the disk token of the held snapshot
    std::uint64_t from = 0;  // UTF-16 offset into the snapshot's text
    static const json::Shape shape;
    bool operator==(const DiskChunk&) const = default;
  };
  struct AdoptDisk {
    static constexpr std::string_view kName = "adoptDisk";
    static constexpr bool kOwned = true;
    std::string id;
    std::string token;
    static const json::Shape shape;
    bool operator==(const AdoptDisk&) const = default;
  };
  struct KeepMine {
    static constexpr std::string_view kName = "keepMine";
    static constexpr bool kOwned = true;
    std::string id;
    std::uint64_t revision = 0;
    std::string expected;  // the disk-state token of the comparison
    static const json::Shape shape;
    bool operator==(const KeepMine&) const = default;
  };
  struct Outline {
    static constexpr std::string_view kName = "outline";
    std::string id;
    std::uint64_t revision = 0;
    static const json::Shape shape;
    bool operator==(const Outline&) const = default;
  };
  struct WindowSession {
    static constexpr std::string_view kName = "windowSession";
    bool operator==(const WindowSession&) const = default;
  };
  struct SaveWindow {
    static constexpr std::string_view kName = "saveWindow";
    session::WindowSnapshot snapshot;
    static const json::Shape shape;
    bool operator==(const SaveWindow&) const = default;
  };
  struct WindowClosed {
    static constexpr std::string_view kName = "windowClosed";
    bool operator==(const WindowClosed&) const = default;
  };
  struct AssetImport {
    static constexpr std::string_view kName = "assetImport";
    static constexpr bool kOwned = true;
    std::string id;
    assets::Input input;
    static const json::Shape shape;
    bool operator==(const AssetImport&) const = default;
  };
  struct PrepareAssets {
    static constexpr std::string_view kName = "prepareAssets";
    static constexpr bool kOwned = true;
    std::string id;
    std::filesystem::path path;  // the file the document is about to be saved as
    std::uint64_t revision = 0;
    static const json::Shape shape;
    bool operator==(const PrepareAssets&) const = default;
  };
  struct RevealAsset {
    static constexpr std::string_view kName = "revealAsset";
    std::string id;
    std::string src;  // the link as the text writes it
    static const json::Shape shape;
    bool operator==(const RevealAsset&) const = default;
  };
  struct OpenedFiles {
    static constexpr std::string_view kName = "openedFiles";
    bool operator==(const OpenedFiles&) const = default;
  };
  struct TextSearch {
    static constexpr std::string_view kName = "textSearch";
    std::string id;
    std::uint64_t revision = 0;
    std::vector<search::TextSegment> segments;
    search::Query query;
    std::optional<std::string> replacement;  // none: matches only
    static const json::Shape shape;
    bool operator==(const TextSearch&) const = default;
  };
  struct FileSearch {
    static constexpr std::string_view kName = "fileSearch";
    std::string id;
    search::Query query;
    std::uint64_t from = 0;  // UTF-16 range of the whole text
    std::uint64_t to = 0;
    std::optional<std::string> replacement;  // none: matches only
    static const json::Shape shape;
    bool operator==(const FileSearch&) const = default;
  };
  struct Ready {
    static constexpr std::string_view kName = "ready";
    bool operator==(const Ready&) const = default;
  };
  struct Locate {
    static constexpr std::string_view kName = "locate";
    std::string id;
    std::uint64_t line = 0;  // counted from 1
    static const json::Shape shape;
    bool operator==(const Locate&) const = default;
  };
  struct Open {
    static constexpr std::string_view kName = "open";
    std::optional<std::filesystem::path> path;  // none: a new, empty document
    static const json::Shape shape;
    bool operator==(const Open&) const = default;
  };
  struct OpenUntitled {
    static constexpr std::string_view kName = "openUntitled";
    std::string text;
    static const json::Shape shape;
    bool operator==(const OpenUntitled&) const = default;
  };
  struct Chunk {
    static constexpr std::string_view kName = "chunk";
    std::string id;
    std::uint64_t from = 0;
    std::uint64_t length = 0;  // UTF-16 units asked for
    static const json::Shape shape;
    bool operator==(const Chunk&) const = default;
  };
  struct Edit {
    static constexpr std::string_view kName = "edit";
    static constexpr bool kOwned = true;
    std::string id;
    std::uint64_t revision = 0;  // the revision the changes were made against
    std::vector<edits::Change> changes;
    // the spans once the changes are in; none differs from an empty list
    std::optional<std::vector<edits::Span>> authorship;
    static const json::Shape shape;
    bool operator==(const Edit&) const = default;
  };
  struct Authorship {
    static constexpr std::string_view kName = "authorship";
    static constexpr bool kOwned = true;
    std::string id;
    static const json::Shape shape;
    bool operator==(const Authorship&) const = default;
  };
  struct Save {
    static constexpr std::string_view kName = "save";
    static constexpr bool kOwned = true;
    std::string id;
    std::optional<std::filesystem::path> path;  // none: the document's own file
    static const json::Shape shape;
    bool operator==(const Save&) const = default;
  };
  struct Rename {
    static constexpr std::string_view kName = "rename";
    static constexpr bool kOwned = true;
    std::string id;
    std::string name;  // the new file name
    static const json::Shape shape;
    bool operator==(const Rename&) const = default;
  };
  struct RenamePath {
    static constexpr std::string_view kName = "renamePath";
    std::filesystem::path path;
    std::string name;  // one name, no folder
    static const json::Shape shape;
    bool operator==(const RenamePath&) const = default;
  };
  struct CreateDirectory {
    static constexpr std::string_view kName = "createDirectory";
    std::filesystem::path path;
    static const json::Shape shape;
    bool operator==(const CreateDirectory&) const = default;
  };
  struct RemoveDirectory {
    static constexpr std::string_view kName = "removeDirectory";
    std::filesystem::path path;
    static const json::Shape shape;
    bool operator==(const RemoveDirectory&) const = default;
  };
  struct MovePath {
    static constexpr std::string_view kName = "movePath";
    std::filesystem::path from;
    std::filesystem::path to;                        // the destination folder
    std::optional<filesystem::Collision> collision;  // none on the first attempt
    static const json::Shape shape;
    bool operator==(const MovePath&) const = default;
  };
  struct Trash {
    static constexpr std::string_view kName = "trash";
    std::vector<std::filesystem::path> paths;
    static const json::Shape shape;
    bool operator==(const Trash&) const = default;
  };
  struct ClearRecent {
    static constexpr std::string_view kName = "clearRecent";
    bool operator==(const ClearRecent&) const = default;
  };
  struct RevealDocument {
    static constexpr std::string_view kName = "revealDocument";
    std::string id;
    static const json::Shape shape;
    bool operator==(const RevealDocument&) const = default;
  };
  struct RevealPath {
    static constexpr std::string_view kName = "revealPath";
    std::filesystem::path path;
    static const json::Shape shape;
    bool operator==(const RevealPath&) const = default;
  };
  struct OpenExternal {
    static constexpr std::string_view kName = "openExternal";
    std::string url;
    static const json::Shape shape;
    bool operator==(const OpenExternal&) const = default;
  };
  struct ReadText {
    static constexpr std::string_view kName = "readText";
    std::filesystem::path path;
    static const json::Shape shape;
    bool operator==(const ReadText&) const = default;
  };
  struct LocateDropped {
    static constexpr std::string_view kName = "locateDropped";
    std::string name;              // without folder
    std::uint64_t size = 0;        // bytes
    std::int64_t modified_ms = 0;  // milliseconds since 1970 UTC
    static const json::Shape shape;
    bool operator==(const LocateDropped&) const = default;
  };
  struct ForgetRecent {
    static constexpr std::string_view kName = "forgetRecent";
    std::filesystem::path path;
    static const json::Shape shape;
    bool operator==(const ForgetRecent&) const = default;
  };
  struct Close {
    static constexpr std::string_view kName = "close";
    static constexpr bool kOwned = true;
    std::string id;
    bool discard = false;  // close even with unsaved changes
    static const json::Shape shape;
    bool operator==(const Close&) const = default;
  };
  struct MarkdownAst {
    static constexpr std::string_view kName = "markdownAst";
    std::string id;
    static const json::Shape shape;
    bool operator==(const MarkdownAst&) const = default;
  };
  struct Image {
    static constexpr std::string_view kName = "image";
    std::string id;
    std::string src;
    static const json::Shape shape;
    bool operator==(const Image&) const = default;
  };
  struct Workspace {
    static constexpr std::string_view kName = "workspace";
    std::filesystem::path path;
    static const json::Shape shape;
    bool operator==(const Workspace&) const = default;
  };
  struct Directory {
    static constexpr std::string_view kName = "directory";
    std::filesystem::path path;
    std::uint64_t offset = 0;  // 0, then the next entry the previous page gave
    static const json::Shape shape;
    bool operator==(const Directory&) const = default;
  };
  struct Files {
    static constexpr std::string_view kName = "files";
    bool operator==(const Files&) const = default;
  };
  struct Themes {
    static constexpr std::string_view kName = "themes";
    bool operator==(const Themes&) const = default;
  };
  struct DefaultApp {
    static constexpr std::string_view kName = "defaultApp";
    bool operator==(const DefaultApp&) const = default;
  };
  struct SetDefaultApp {
    static constexpr std::string_view kName = "setDefaultApp";
    bool operator==(const SetDefaultApp&) const = default;
  };
  struct SetTextDefaultApp {
    static constexpr std::string_view kName = "setTextDefaultApp";
    bool operator==(const SetTextDefaultApp&) const = default;
  };
  struct DuplicateTheme {
    static constexpr std::string_view kName = "duplicateTheme";
    std::string name;
    std::map<std::string, std::string> tokens;  // token name without "--" -> CSS value
    static const json::Shape shape;
    bool operator==(const DuplicateTheme&) const = default;
  };
  struct RevealThemes {
    static constexpr std::string_view kName = "revealThemes";
    bool operator==(const RevealThemes&) const = default;
  };
  struct Recent {
    static constexpr std::string_view kName = "recent";
    bool operator==(const Recent&) const = default;
  };
  struct Settings {
    static constexpr std::string_view kName = "settings";
    bool operator==(const Settings&) const = default;
  };
  struct FirstRun {
    static constexpr std::string_view kName = "firstRun";
    bool operator==(const FirstRun&) const = default;
  };
  struct Configure {
    static constexpr std::string_view kName = "configure";
    config::Settings settings;
    static const json::Shape shape;
    bool operator==(const Configure&) const = default;
  };
  struct Recoveries {
    static constexpr std::string_view kName = "recoveries";
    bool operator==(const Recoveries&) const = default;
  };
  struct Recover {
    static constexpr std::string_view kName = "recover";
    std::string id;  // the recovery record
    static const json::Shape shape;
    bool operator==(const Recover&) const = default;
  };
  struct Events {
    static constexpr std::string_view kName = "events";
    std::uint64_t after = 0;  // the last sequence number seen
    static const json::Shape shape;
    bool operator==(const Events&) const = default;
  };
  struct Status {
    static constexpr std::string_view kName = "status";
    std::string id;
    static const json::Shape shape;
    bool operator==(const Status&) const = default;
  };
  struct CancelSearch {
    static constexpr std::string_view kName = "cancelSearch";
    std::string id;  // the search
    static const json::Shape shape;
    bool operator==(const CancelSearch&) const = default;
  };
  struct ExportTemplates {
    static constexpr std::string_view kName = "exportTemplates";
    bool operator==(const ExportTemplates&) const = default;
  };
  struct PublishPresets {
    static constexpr std::string_view kName = "publishPresets";
    std::optional<std::string> id;  // none: asked without a document
    static const json::Shape shape;
    bool operator==(const PublishPresets&) const = default;
  };
  struct PublishPreview {
    static constexpr std::string_view kName = "publishPreview";
    publish::Options options;
    static const json::Shape shape;
    bool operator==(const PublishPreview&) const = default;
  };
  struct PublishCopy {
    static constexpr std::string_view kName = "publishCopy";
    publish::Options options;
    static const json::Shape shape;
    bool operator==(const PublishCopy&) const = default;
  };
  struct PublishLongImage {
    static constexpr std::string_view kName = "publishLongImage";
    publish::long_image::LongOptions long_options;  // "long"
    publish::Options options;
    static const json::Shape shape;
    bool operator==(const PublishLongImage&) const = default;
  };
  struct PublishLongImageSave {
    static constexpr std::string_view kName = "publishLongImageSave";
    publish::long_image::LongOptions long_options;  // "long"
    std::filesystem::path folder;
    publish::Options options;
    static const json::Shape shape;
    bool operator==(const PublishLongImageSave&) const = default;
  };
  struct PublishSiteWrite {
    static constexpr std::string_view kName = "publishSiteWrite";
    publish::site::SiteOptions site;
    publish::Options options;
    static const json::Shape shape;
    bool operator==(const PublishSiteWrite&) const = default;
  };
  struct PublishTestKit {
    static constexpr std::string_view kName = "publishTestKit";
    std::filesystem::path folder;
    publish::Options options;
    static const json::Shape shape;
    bool operator==(const PublishTestKit&) const = default;
  };
  struct ClipboardImage {
    static constexpr std::string_view kName = "clipboardImage";
    std::string id;
    std::string src;
    static const json::Shape shape;
    bool operator==(const ClipboardImage&) const = default;
  };
  struct HistoryList {
    static constexpr std::string_view kName = "historyList";
    static constexpr bool kOwned = true;
    std::string id;
    static const json::Shape shape;
    bool operator==(const HistoryList&) const = default;
  };
  struct HistoryText {
    static constexpr std::string_view kName = "historyText";
    std::int64_t version = 0;
    static const json::Shape shape;
    bool operator==(const HistoryText&) const = default;
  };
  struct HistoryCompare {
    static constexpr std::string_view kName = "historyCompare";
    static constexpr bool kOwned = true;
    std::string id;
    std::int64_t version = 0;
    static const json::Shape shape;
    bool operator==(const HistoryCompare&) const = default;
  };
  struct HistoryRestore {
    static constexpr std::string_view kName = "historyRestore";
    static constexpr bool kOwned = true;
    std::string id;
    std::int64_t version = 0;
    static const json::Shape shape;
    bool operator==(const HistoryRestore&) const = default;
  };
  struct HistoryRestoreBlock {
    static constexpr std::string_view kName = "historyRestoreBlock";
    static constexpr bool kOwned = true;
    std::string id;
    std::int64_t version = 0;
    std::uint64_t block = 0;  // index in the comparison's blocks
    static const json::Shape shape;
    bool operator==(const HistoryRestoreBlock&) const = default;
  };
  struct HistoryName {
    static constexpr std::string_view kName = "historyName";
    std::int64_t version = 0;
    std::optional<std::string> name;  // none removes the name
    static const json::Shape shape;
    bool operator==(const HistoryName&) const = default;
  };
  struct HistoryForget {
    static constexpr std::string_view kName = "historyForget";
    static constexpr bool kOwned = true;
    std::string id;
    static const json::Shape shape;
    bool operator==(const HistoryForget&) const = default;
  };
  struct HistoryClear {
    static constexpr std::string_view kName = "historyClear";
    bool operator==(const HistoryClear&) const = default;
  };
  struct HistoryStats {
    static constexpr std::string_view kName = "historyStats";
    bool operator==(const HistoryStats&) const = default;
  };
  struct HistorySeal {
    static constexpr std::string_view kName = "historySeal";
    static constexpr bool kOwned = true;
    std::string id;
    std::optional<std::string> cause;  // "ai:" and an action id, or none
    static const json::Shape shape;
    bool operator==(const HistorySeal&) const = default;
  };
  struct ScreenshotStart {
    static constexpr std::string_view kName = "screenshotStart";
    bool operator==(const ScreenshotStart&) const = default;
  };
  struct ScreenshotFrame {
    static constexpr std::string_view kName = "screenshotFrame";
    std::uint64_t monitor = 0;
    static const json::Shape shape;
    bool operator==(const ScreenshotFrame&) const = default;
  };
  struct ScreenshotShown {
    static constexpr std::string_view kName = "screenshotShown";
    std::uint64_t monitor = 0;
    static const json::Shape shape;
    bool operator==(const ScreenshotShown&) const = default;
  };
  struct ScreenshotFinish {
    static constexpr std::string_view kName = "screenshotFinish";
    screenshot::Output output;
    std::string png;   // a PNG file in base64
    std::string name;  // the picture's file name
    static const json::Shape shape;
    bool operator==(const ScreenshotFinish&) const = default;
  };
  struct ScreenshotCancel {
    static constexpr std::string_view kName = "screenshotCancel";
    bool operator==(const ScreenshotCancel&) const = default;
  };
  struct ScreenshotTake {
    static constexpr std::string_view kName = "screenshotTake";
    bool operator==(const ScreenshotTake&) const = default;
  };
  struct ScreenshotShortcut {
    static constexpr std::string_view kName = "screenshotShortcut";
    std::string accelerator;  // such as "Control+Alt+S"
    static const json::Shape shape;
    bool operator==(const ScreenshotShortcut&) const = default;
  };
  struct ScreenshotShortcutHold {
    static constexpr std::string_view kName = "screenshotShortcutHold";
    bool operator==(const ScreenshotShortcutHold&) const = default;
  };
  struct ScreenshotSettings {
    static constexpr std::string_view kName = "screenshotSettings";
    bool operator==(const ScreenshotSettings&) const = default;
  };
  struct ScreenshotLog {
    static constexpr std::string_view kName = "screenshotLog";
    std::string message;
    static const json::Shape shape;
    bool operator==(const ScreenshotLog&) const = default;
  };

  using Kinds = std::variant<
      AiSettings, ConfigureAi, AiProxyPassword, ConfigureAiActions, AiCatalog, AiCatalogRefresh,
      AiTestKey, AiTestProxy, StartAi, AiUpdate, CancelAi, ReleaseAi, Convert, Conversion,
      CancelConversion, ReleaseConversion, OpenConversion, AcceptImport, Statuses, ReviewConflict,
      GitReview, PrepareDisk, DiskChunk, AdoptDisk, KeepMine, Outline, WindowSession, SaveWindow,
      WindowClosed, AssetImport, PrepareAssets, RevealAsset, OpenedFiles, TextSearch, FileSearch,
      Ready, Locate, Open, OpenUntitled, Chunk, Edit, Authorship, Save, Rename, RenamePath,
      CreateDirectory, RemoveDirectory, MovePath, Trash, ClearRecent, RevealDocument, RevealPath,
      OpenExternal, ReadText, LocateDropped, ForgetRecent, Close, MarkdownAst, Image, Workspace,
      Directory, Files, Themes, DefaultApp, SetDefaultApp, SetTextDefaultApp, DuplicateTheme,
      RevealThemes, Recent, Settings, FirstRun, Configure, Recoveries, Recover, Events, Status,
      CancelSearch, ExportTemplates, PublishPresets, PublishPreview, PublishCopy, PublishLongImage,
      PublishLongImageSave, PublishSiteWrite, PublishTestKit, ClipboardImage, HistoryList,
      HistoryText, HistoryCompare, HistoryRestore, HistoryRestoreBlock, HistoryName, HistoryForget,
      HistoryClear, HistoryStats, HistorySeal, ScreenshotStart, ScreenshotFrame, ScreenshotShown,
      ScreenshotFinish, ScreenshotCancel, ScreenshotTake, ScreenshotShortcut,
      ScreenshotShortcutHold, ScreenshotSettings, ScreenshotLog>;

  Kinds value;

  // Built from any one kind: `Request{Request::Open{...}}`.
  template <class Kind>
  requires(!std::is_same_v<std::remove_cvref_t<Kind>, Request>) Request(Kind kind)
      : value(std::move(kind)) {}
  // Declared here and made once, beside the decoder, so that a file handling requests does
  // not build the code that copies, moves, compares and destroys every kind of the variant.
  Request();
  Request(const Request&);
  Request(Request&&) noexcept;
  Request& operator=(const Request&);
  Request& operator=(Request&&) noexcept;
  ~Request();
  bool operator==(const Request&) const;

  // The kind's wire name ("openUntitled").
  std::string_view kind() const;
  // The object form: "type" first, then the fields in declaration order (flattened records
  // inline). Decoding it gives an equal request.
  std::string to_json() const;
};

// The kinds whose arm the dispatcher runs only for the window that owns the document.
template <class Kind>
concept Owned = Kind::kOwned;

// Decodes the value of the invoke argument "request". A value nested deeper than 128
// arrays and objects is refused before anything walks it ("recursion limit exceeded").
// Refusals are Invalid carrying the first error's message alone ("missing field `type`",
// "unknown variant `Open`, expected one of `aiSettings`, ...").
Result<Request> decode_request(const json::Value& request);

// The longest request text any road takes in, 64 MiB and 64 KiB: the largest request a page
// sends is a finished screenshot, whose picture may be 64 MiB of base64 text
// ("screenshotFinish", screenshot::kMostPictureText), and the rest of it (its kind, output
// and file name, the invoke's or the driver's envelope) fits in 64 KiB. That is far below
// what would exhaust memory once parsed (the value tree is many times the text).
inline constexpr std::size_t kMaxRequestBytes = (std::size_t{64} << 20) + (std::size_t{64} << 10);

// The most values a request text may hold (json::parse_bounded counts them), 1,048,576: a
// tree costs 32 bytes a value and 64 a member before any field table reads it, so
// kMaxRequestBytes of tiny values ("0,") would cost gigabytes. The largest lists a request
// kind takes whole are far shorter: an edit's 20,000 authorship spans (4 values each), a
// text search's 10,000 segments (3 each), a replace-all's 2,000 changes (4 each).
inline constexpr std::size_t kMostRequestValues = std::size_t{1} << 20;

// The most a request text may be: its bytes and the values it holds.
struct RequestBounds {
  std::size_t bytes = kMaxRequestBytes;
  std::size_t values = kMostRequestValues;
};

// The refusal of a text longer than `bytes`, given before anything parses it, or of one
// holding more values than its bounds allow, given as the reader meets the value past the
// bound: "command request payload exceeds the limit of 67174400 bytes".
std::string oversize_message(std::size_t bytes = kMaxRequestBytes);

// Parses a request text (an invoke's arguments, a driver's line, a request), at most
// `max_depth` levels deep: none, to be refused with oversize_message(), for a text longer
// than `bounds.bytes` or holding more than `bounds.values` values; a text that is not JSON
// fails with the reader's error and its position.
Result<std::optional<json::Value>> parse_request_text(std::string_view text, std::size_t max_depth,
                                                      const RequestBounds& bounds = {});

// Parses one request text (at most 128 levels deep) as parse_request_text does and decodes
// it; an oversize text is Invalid oversize_message(bounds.bytes).
Result<Request> decode_request_text(std::string_view text, const RequestBounds& bounds = {});

// The request's kinds with their names and field tables, tagged by "type".
const json::Tagged& envelope();

// Decodes the "query" argument of the search command by the rules of requests.
Result<search::Query> decode_query(const json::Value& query);

// The failed invoke's text for a refusal: "invalid args `request` for command `request`: {}".
std::string invalid_args(std::string_view message);

}  // namespace kimbet::commands
