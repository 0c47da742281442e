// The picture requests ("assetImport", "image", "revealAsset", "prepareAssets") through
// commands::execute, on real files and a real database.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <regex>

#include "assets/pictures.h"
#include "commands/fixture.h"
#include "document/store.h"
#include "support/base64.h"

namespace kimbet::commands::testing {
namespace {

using assets::testing::kGif;
using assets::testing::kJpeg;
using assets::testing::kPng;
using kimbet::testing::names_in;
using kimbet::testing::put;
using kimbet::testing::take;

// Runs the picture requests against real folders and checks both the replies and the files left
// behind. Whether a document was opened from disk or is untitled decides where its pictures go:
// beside it, or under the data folder by its id. An import stores a picture there and answers with
// a link, which image and revealAsset turn back into a file. Saving into another folder has a
// fixed order: prepareAssets copies the pictures and plans new links, the plan is applied as an
// edit at the same revision, and the save comes last.
class AssetRequests : public EngineTest {
 protected:
  std::filesystem::path file(const std::filesystem::path& relative, const std::string& bytes) {
    const auto path = scratch / relative;
    std::filesystem::create_directories(path.parent_path());
    put(path, bytes);
    return path;
  }
  std::string open(const std::filesystem::path& path) {
    return reply("main", text_of({{"type", "open"}, {"path", path.string()}}))["id"];
  }
  // Hands the result back without unwrapping it, so that a test can look at a refusal as well as
  // at a reply.
  Result<nlohmann::json> import(const std::string& id, const nlohmann::json& input) {
    return run("main", text_of({{"type", "assetImport"}, {"id", id}, {"input", input}}));
  }
  Result<nlohmann::json> image(const std::string& id, const std::string& src) {
    return run("main", text_of({{"type", "image"}, {"id", id}, {"src", src}}));
  }
  // The name is only a wish: the stored picture may get another ending to suit its bytes, or a
  // suffix when the name is taken.
  static nlohmann::json bytes(const std::string& name, const std::string& data) {
    return {{"kind", "bytes"}, {"name", name}, {"base64", support::base64_encode(data)}};
  }
  static std::string data_url(const std::string& mime, const std::string& data) {
    return "data:" + mime + ";base64," + support::base64_encode(data);
  }
  // The outer assets folder keeps documents apart by id. The inner one lets the link assets/x.png
  // resolve from the id's folder in the same way as it does beside a saved document.
  std::filesystem::path untitled_assets(const std::string& id) {
    return engine->data / "assets" / id / "assets";
  }
  // The revision is the one the caller takes the document to be at. Another one is refused, since
  // the offsets in the plan fit one text only.
  Result<nlohmann::json> prepare(const std::string& id, const std::filesystem::path& path,
                                 std::uint64_t revision) {
    return run("main", text_of({{"type", "prepareAssets"},
                                {"id", id},
                                {"path", path.string()},
                                {"revision", revision}}));
  }
  // Applies a save plan's changes as one edit, saves as `path` and answers the saved text.
  std::string apply_and_save(const std::string& id, const nlohmann::json& plan,
                             const std::filesystem::path& path) {
    // A plan without changes needs no edit. Otherwise the edit carries the plan's own revision and
    // goes before the save, so that the file is written with the new links.
    if (!plan["changes"].empty())
      reply("main", text_of({{"type", "edit"},
                             {"id", id},
                             {"revision", plan["revision"]},
                             {"changes", plan["changes"]}}));
    reply("main", text_of({{"type", "save"}, {"id", id}, {"path", path.string()}}));
    return take(path);
  }
  // The data URL of a link, or the error's description.
  std::string image_text(const std::string& id, const std::string& src) {
    const auto url = image(id, src);
    return url.ok() ? url->get<std::string>() : url.error().debug();
  }
};

// The message key of a failed reply, or the error's kind when it carries none.
std::string key_of(const Result<nlohmann::json>& result) {
  if (result.ok()) return "ok";
  const auto* message = result.error().message();
  return message ? message->key() : result.error().debug();
}

TEST_F(AssetRequests, ImportsLandBesideTheDocumentUnderFreeNames) {
  const std::string id = open(file("notes/a.md", "text"));
  const auto first = import(id, bytes("a.png", kPng));
  ASSERT_TRUE(first.ok()) << first.error().debug();
  EXPECT_EQ(*first, (nlohmann::json{{"name", "a.png"}, {"src", "assets/a.png"}}));
  // The same name with other bytes gets a suffix of eight hex digits and leaves the first picture
  // alone.
  const auto second = import(id, bytes("a.png", kPng + "2"));
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(std::regex_match((*second)["src"].get<std::string>(),
                               std::regex("assets/a-[0-9a-f]{8}\\.png")));
  EXPECT_EQ(take(scratch / "notes/assets/a.png"), kPng);

  const nlohmann::json numbered = {
      {"kind", "numbered"}, {"name", "a.png"}, {"base64", support::base64_encode(kJpeg)}};
  // The ending follows the bytes, so a JPEG sent as a.png becomes .jpg. The number goes up even
  // when the same picture is sent twice: a-1, then a-2.
  EXPECT_EQ((*import(id, numbered))["src"], "assets/a-1.jpg");
  EXPECT_EQ((*import(id, numbered))["src"], "assets/a-2.jpg");
  // A name of refused characters and dots only, and a file copied in under its own name.
  EXPECT_EQ((*import(id, bytes("?#%..", kGif)))["name"], "image.gif");
  const auto source = file("elsewhere/My Pic.gif", kGif);
  EXPECT_EQ((*import(id, {{"kind", "file"}, {"path", source.string()}}))["src"],
            "assets/My Pic.gif");
}

TEST_F(AssetRequests, AnUntitledDocumentKeepsItsPicturesInTheDataFolder) {
  const std::string id = untitled("main", "");
  // The name says JPEG but the bytes are a PNG, so the file and its link end in .png.
  EXPECT_EQ(*import(id, bytes("x.jpg", kPng)),
            (nlohmann::json{{"name", "x.png"}, {"src", "assets/x.png"}}));
  EXPECT_EQ(take(untitled_assets(id) / "x.png"), kPng);
  EXPECT_EQ(*image(id, "assets/x.png"), data_url("image/png", kPng));
  ASSERT_TRUE(
      run("main", text_of({{"type", "revealAsset"}, {"id", id}, {"src", "assets/x.png"}})).ok());
  EXPECT_EQ(opener->calls(),
            std::vector<std::string>{"reveal_file " + (untitled_assets(id) / "x.png").string()});
}

TEST_F(AssetRequests, Base64IsStrictAndBoundedBeforeAndAfterDecoding) {
  const std::string id = untitled("main", "");
  const std::string valid = support::base64_encode(kPng);
  const auto with = [&](std::string text) {
    return import(id, {{"kind", "bytes"}, {"name", "a.png"}, {"base64", std::move(text)}});
  };
  // Two limits meet here. A picture of 8,388,608 bytes fills 2,796,203 groups of four characters,
  // 11,184,812 in all with one of them padding. The same length without padding carries one byte
  // more, so that excess shows only in the decoded size. A text of 11,184,814 characters is still
  // read, but it is no multiple of four and so is invalid; one character more is refused for its
  // length.
  const struct {
    std::string base64;
    std::string key;
  } cases[] = {
      {valid, "ok"},
      {valid.substr(0, valid.size() - 1), "backend.invalid"},  // padding cut
      {" " + valid, "backend.invalid"},
      {valid + "\n", "backend.invalid"},
      {"iVBO-w0K", "backend.invalid"},          // a foreign character
      {"iVBORw0KGgr=", "backend.invalid"},      // the last character's spare bits set
      {"iVBORw0KGgo=AAAA", "backend.invalid"},  // padding inside
      // The longest text read is 11,184,814 characters; it does not decode here.
      {std::string(11'184'814, 'A'), "backend.invalid"},
      {std::string(11'184'815, 'A'), "ui.imageLimit"},
      // 11,184,812 characters carry 8,388,609 bytes: one more than a picture may have.
      {std::string(11'184'812, 'A'), "ui.imageLimit"},
  };
  for (const auto& [base64, key] : cases) {
    const auto answered = with(base64);
    // Some of these texts run to eleven million characters, so a failure prints the first 40 and
    // the length.
    EXPECT_EQ(key_of(answered), key) << base64.substr(0, 40) << " of " << base64.size();
    // Many refusals share this key. The subject shows that this one is about the picture's data.
    if (key == "backend.invalid") {
      EXPECT_EQ(answered.error().to_value()["message"]["labels"]["subject"], "backend.imageData");
    }
  }
  // 8,388,608 bytes of a picture pass.
  EXPECT_EQ(key_of(with(support::base64_encode(kPng + std::string(8'388'608 - kPng.size(), 'p')))),
            "ok");
}

TEST_F(AssetRequests, AFileImportReadsOnlyRegularFiles) {
  const std::string id = untitled("main", "");
  const auto fifo = scratch / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Building the table also creates its two files. The big one is a byte over the limit, and the
  // last one is plain text under a PNG name, so it is refused for its content.
  const struct {
    std::filesystem::path path;
    std::string key;
  } cases[] = {
      {fifo, "Io"},  // opening it would wait for a writer with the document locked
      {scratch.root(), "Io"},
      {scratch / "missing.png", "Io"},
      {file("big.png", kPng + std::string(8'388'609 - kPng.size(), 'p')), "ui.imageLimit"},
      {file("text.png", "not a picture"), "backend.imageFormats"},
  };
  for (const auto& [path, key] : cases) {
    const auto answered = import(id, {{"kind", "file"}, {"path", path.string()}});
    ASSERT_FALSE(answered.ok()) << path;
    // An Io error has no message key here, so its code is compared instead; key_of would give the
    // debug text.
    EXPECT_EQ(answered.error().message() ? answered.error().message()->key()
                                         : std::string(answered.error().to_value()["code"]),
              key)
        << path;
  }
  // The folder must not be made ahead of the checks, or a refused import would leave an empty one
  // behind.
  EXPECT_FALSE(std::filesystem::exists(untitled_assets(id)));
}

TEST_F(AssetRequests, ARenameStoresACopyUnderTheNewNameAndLeavesTheLink) {
  const std::string id = open(file("doc/a.md", "![](assets/old.png)"));
  file("doc/assets/old.png", kPng);
  // The request copies the file and does not touch the text, so the old file has to stay for the
  // link that still names it.
  const auto renamed =
      import(id, {{"kind", "rename"}, {"src", "assets/old.png"}, {"name", "new name.png"}});
  EXPECT_EQ(*renamed, (nlohmann::json{{"name", "new name.png"}, {"src", "assets/new name.png"}}));
  EXPECT_EQ(take(scratch / "doc/assets/old.png"), kPng);
  EXPECT_EQ(take(scratch / "doc/assets/new name.png"), kPng);
  EXPECT_EQ(key_of(import(id, {{"kind", "rename"}, {"src", "assets/none.png"}, {"name", "b"}})),
            "backend.imageMissing");
}

TEST_F(AssetRequests, LinksResolveInTheDocumentsFolderThenItsUntitledFolderThenItsRecovery) {
  const std::string id = open(file("doc/a.md", "text"));
  const auto untitled = engine->data / "assets" / id;
  const auto recovered = scratch / "recovered";
  file("recovered/assets/r.gif", kGif);
  // The picture all.png lies in all three folders with a different tail in each, so the bytes
  // returned tell which folder won. The pictures u.jpg and r.gif lie in one folder each and show
  // that the search goes on when the earlier places have nothing.
  file("recovered/assets/all.png", kPng + "recovered");
  std::filesystem::create_directories(untitled / "assets");
  put(untitled / "assets/u.jpg", kJpeg);
  put(untitled / "assets/all.png", kPng + "untitled");
  file("doc/assets/all.png", kPng + "own");
  file("doc/a b.png", kPng + "space");
  // A folder with a picture's name, to show that a link needs a file and not just something that
  // exists.
  std::filesystem::create_directories(scratch / "doc/folder.png");
  // The record has the open document's id but another path. The folder of that path is the third
  // place searched, so r.gif is found through this row.
  document::Recovery record;
  record.id = id;
  record.path = recovered / "a.md";
  record.name = "a.md";
  record.eol = "LF";
  ASSERT_TRUE(document::store::begin_with(engine->database, record, 1, {}).value());
  ASSERT_TRUE(document::store::reset_edits(engine->database, record.id).ok());

  // Links are percent-decoded for the search, so a%20b.png finds the file with a space in its
  // name. The link %FF.png decodes to a byte that is not valid UTF-8, which makes it an invalid
  // path and not a missing picture.
  const struct {
    std::string src;
    std::string url;  // empty: the key below
    std::string key;
  } cases[] = {
      {"assets/all.png", data_url("image/png", kPng + "own"), ""},
      {"assets/u.jpg", data_url("image/jpeg", kJpeg), ""},
      {"assets/r.gif", data_url("image/gif", kGif), ""},
      {"a%20b.png", data_url("image/png", kPng + "space"), ""},
      {(scratch / "doc/a b.png").string(), data_url("image/png", kPng + "space"), ""},
      {"folder.png", "", "backend.imageMissing"},
      {"assets/none%20.png", "", "backend.imageMissing"},
      {"%FF.png", "", "backend.invalid"},
      // An absolute link is taken as it is, without looking for it.
      {"/nowhere/at/all.png", "", "Io"},
  };
  for (const auto& [src, url, key] : cases) {
    const auto answered = image(id, src);
    if (url.empty()) {
      ASSERT_FALSE(answered.ok()) << src;
      const nlohmann::json error = answered.error().to_value();
      EXPECT_EQ(error["code"] == "Io" ? "Io" : error["message"]["key"].get<std::string>(), key)
          << src;
    } else {
      EXPECT_EQ(answered.ok() ? answered->get<std::string>() : answered.error().debug(), url)
          << src;
    }
  }
  // The message repeats the link as the document wrote it, still encoded, and not the name that
  // was searched for.
  const auto missing = image(id, "assets/none%20.png").error().to_value();
  EXPECT_EQ(missing["message"]["values"]["path"], "assets/none%20.png");
  EXPECT_EQ(image(id, "%FF.png").error().to_value()["message"]["labels"]["subject"],
            "backend.path");
}

TEST_F(AssetRequests, RevealShowsTheResolvedFileAndReportsAViewerThatCannotStart) {
  const std::string id = open(file("doc/a.md", "text"));
  const auto picture = file("doc/assets/my pic.png", kPng);
  const auto reveal = [&](const std::string& src) {
    return run("main", text_of({{"type", "revealAsset"}, {"id", id}, {"src", src}}));
  };
  EXPECT_EQ(*reveal("assets/my%20pic.png"), nullptr);
  EXPECT_EQ(opener->calls(), std::vector<std::string>{"reveal_file " + picture.string()});
  EXPECT_EQ(key_of(reveal("assets/other.png")), "backend.imageMissing");
  // From here on the opener fails for this path. The link below has a plain space and still leads
  // to the same file, so it is the viewer that fails and not the search.
  opener->fail(picture.string());
  const auto failed = reveal("assets/my pic.png");
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().is(error::Kind::Io));
  EXPECT_EQ(key_of(run("main", R"({"type":"revealAsset","id":"x","src":"a.png"})")),
            "backend.closed");
}

// Carrying pictures on save-as, end to end: plan, apply the plan as an edit, save into the
// new folder, and every picture resolves there.

TEST_F(AssetRequests, CarryingSavingIntoTheOwnFolderPlansNothingAndCopiesNothing) {
  const std::string id = open(file("doc/a.md", "![](assets/a.png)"));
  file("doc/assets/a.png", kPng);
  // The new name is in the same folder, so the relative link stays right and the text needs no
  // change.
  EXPECT_EQ(*prepare(id, scratch / "doc/b.md", 0),
            (nlohmann::json{{"changes", nlohmann::json::array()},
                            {"revision", 0},
                            {"warnings", nlohmann::json::array()}}));
  // A second file here would mean that the picture had been copied beside itself.
  EXPECT_EQ(names_in(scratch / "doc/assets"), std::vector<std::string>{"a.png"});
}

TEST_F(AssetRequests, CarryingEveryPictureResolvesInTheNewFolderCopiedOnce) {
  // The text mixes the kinds of link that matter: one picture three times, plain, in angle
  // brackets and with a title; brackets inside a description and an encoded name; one definition
  // used three times, once in another case; a web address; and a missing file.
  const std::string text =
      "# 中文标题 😀\n\n"
      "![one](assets/a.png) again ![two](<assets/a.png>) and ![three](assets/a.png \"t\")\n\n"
      "![alt [1] text](assets/my%20(1).gif)\n\n"
      "![ref a][shared] ![ref b][shared] ![case][Shared]\n\n"
      "![web](https://example.org/x.png) ![gone](assets/missing.png)\n\n"
      "[shared]: assets/b.jpg\n";
  const std::string id = open(file("doc/a.md", text));
  file("doc/assets/a.png", kPng);
  file("doc/assets/my (1).gif", kGif);
  file("doc/assets/b.jpg", kJpeg);
  std::filesystem::create_directories(scratch / "new");
  const auto target = scratch / "new/a.md";

  // This request makes the copies itself, before any save, so the new folder can be checked
  // straight away.
  const auto plan = prepare(id, target, 0);
  ASSERT_TRUE(plan.ok()) << plan.error().debug();
  EXPECT_EQ((*plan)["revision"], 0);
  // One warning for the missing picture, with the link as written.
  ASSERT_EQ((*plan)["warnings"].size(), 1u);
  EXPECT_EQ((*plan)["warnings"][0]["message"]["key"], "backend.imageMissing");
  EXPECT_EQ((*plan)["warnings"][0]["message"]["values"]["path"], "assets/missing.png");
  // Each picture copied once under its own name.
  EXPECT_EQ(names_in(scratch / "new/assets"),
            (std::vector<std::string>{"a.png", "b.jpg", "my (1).gif"}));
  EXPECT_EQ(take(scratch / "new/assets/b.jpg"), kJpeg);
  // The offsets count UTF-16 units: the title's CJK and emoji are fewer units than bytes.
  const std::u16string title = u"# 中文标题 😀\n\n![one](";
  ASSERT_FALSE((*plan)["changes"].empty());
  // The title line gives 2 units for the mark and space, 4 for the Chinese characters, 1 for a
  // space, 2 for the emoji and 2 for the line breaks. With 7 for the start of the picture that
  // makes 18, against 28 bytes in UTF-8. The link assets/a.png is 12 units long, so the change
  // runs from 18 to 30.
  EXPECT_EQ((*plan)["changes"][0],
            (nlohmann::json{
                {"from", title.size()}, {"to", title.size() + 12}, {"insert", "<assets/a.png>"}}));
  // The bracketed one is already written so; the definition changes once for both uses.
  EXPECT_EQ((*plan)["changes"].size(), 4u) << (*plan)["changes"];

  const std::string saved = apply_and_save(id, *plan, target);
  // The third link keeps its title, because a change covers the address alone.
  EXPECT_NE(saved.find("![one](<assets/a.png>) again ![two](<assets/a.png>) and "
                       "![three](<assets/a.png> \"t\")"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("![alt [1] text](<assets/my (1).gif>)"), std::string::npos) << saved;
  EXPECT_NE(saved.find("[shared]: <assets/b.jpg>\n"), std::string::npos) << saved;
  // There is no copy to point to, so the missing picture's link stays as written.
  EXPECT_NE(saved.find("![gone](assets/missing.png)"), std::string::npos) << saved;
  for (const auto& [src, url] : std::vector<std::pair<std::string, std::string>>{
           {"assets/a.png", data_url("image/png", kPng)},
           {"assets/my (1).gif", data_url("image/gif", kGif)},
           {"assets/b.jpg", data_url("image/jpeg", kJpeg)}}) {
    EXPECT_EQ(image_text(id, src), url) << src;
  }
  // Saved again into the same folder: nothing more to carry.
  const auto again = prepare(id, scratch / "new/b.md", (*plan)["revision"].get<int>() + 1);
  // The revision passed is one above the plan's, because its changes went in as a single edit.
  // With the links already in brackets and the pictures in place, nothing is left to change.
  EXPECT_TRUE((*again)["changes"].empty());
}

TEST_F(AssetRequests, CarryingAnUntitledDocumentsPicturesFollowItsFirstSave) {
  const std::string id = untitled("main", "![shot](assets/shot.png)");
  // Importing first puts the picture in the data folder, so the plan has to carry it from there.
  const auto imported = reply(
      "main",
      text_of(
          {{"type", "assetImport"},
           {"id", id},
           {"input",
            {{"kind", "bytes"}, {"name", "shot.png"}, {"base64", support::base64_encode(kPng)}}}}));
  ASSERT_EQ(imported["src"], "assets/shot.png");
  std::filesystem::create_directories(scratch / "first");
  const auto target = scratch / "first/notes.md";
  const auto plan = prepare(id, target, 0);
  ASSERT_TRUE(plan.ok()) << plan.error().debug();
  EXPECT_TRUE((*plan)["warnings"].empty());
  apply_and_save(id, *plan, target);
  // The file is read directly, because the link alone could still be answered from the untitled
  // folder.
  EXPECT_EQ(take(scratch / "first/assets/shot.png"), kPng);
  EXPECT_EQ(image_text(id, "assets/shot.png"), data_url("image/png", kPng));
}

TEST_F(AssetRequests, CarryingATakenNameIsCarriedUnderAFreeOneThatResolvesBeforeTheSave) {
  const std::string id = open(file("doc/a.md", "![](assets/a.png)"));
  file("doc/assets/a.png", kPng + "mine");
  // Another picture already has the name in the target folder, and it must survive.
  file("new/assets/a.png", kPng + "theirs");
  const auto plan = prepare(id, scratch / "new/a.md", 0);
  ASSERT_TRUE(plan.ok());
  ASSERT_EQ((*plan)["changes"].size(), 1u);
  const std::string insert = (*plan)["changes"][0]["insert"];
  ASSERT_TRUE(insert.starts_with("<assets/a-")) << insert;
  // The new link is written in angle brackets. Taking off the first and last character leaves the
  // link to look up.
  const std::string link = insert.substr(1, insert.size() - 2);
  EXPECT_EQ(take(scratch / "new/assets/a.png"), kPng + "theirs");
  // The edited link finds its copy while the document still has its old path.
  reply("main",
        text_of({{"type", "edit"}, {"id", id}, {"revision", 0}, {"changes", (*plan)["changes"]}}));
  EXPECT_EQ(image_text(id, link), data_url("image/png", kPng + "mine"));
}

TEST_F(AssetRequests, CarryingRefusals) {
  const std::string id = open(file("doc/a.md", "![](a.png) ![b `]` c](d.png)"));
  file("doc/a.png", kPng);
  file("doc/other.md", "other");
  // This document is opened so that the second case would give two open documents the same path.
  const std::string other = open(scratch / "doc/other.md");
  std::filesystem::create_directories(scratch / "new");
  // The first four cases each have one fault in the request: a revision the document is not at, a
  // file that is open as another document, a relative path, and a folder that does not exist. The
  // last request has none of these, so it is the document's text that is refused, with its closing
  // bracket inside a code span.
  const struct {
    std::filesystem::path path;
    std::uint64_t revision;
    std::string error;
  } cases[] = {
      {scratch / "new/a.md", 1, R"({"code":"Revision"})"},
      {scratch / "doc/other.md", 0,
       R"({"code":"Localized","message":{"key":"backend.duplicateFile"}})"},
      {"a.md", 0,
       R"({"code":"Localized","message":{"key":"backend.invalid","labels":{"subject":"backend.path"}}})"},
      {scratch / "absent/a.md", 0, ""},
      {scratch / "new/a.md", 0,
       R"({"code":"Localized","message":{"key":"backend.updateImagePath"}})"},
  };
  for (const auto& [path, revision, error] : cases) {
    const std::string answered = answer("main", text_of({{"type", "prepareAssets"},
                                                         {"id", id},
                                                         {"path", path.string()},
                                                         {"revision", revision}}));
    // The wording of a file error depends on the system, so only its code is compared.
    if (error.empty()) {
      EXPECT_TRUE(answered.starts_with(R"({"code":"Io")")) << path << answered;
    } else {
      EXPECT_EQ(answered, error) << path;
    }
  }
  // The picture a.png was there to be copied, so a missing folder shows that no refusal came after
  // a copy.
  EXPECT_FALSE(std::filesystem::exists(scratch / "new/assets"));
  EXPECT_FALSE(other.empty());
}

}  // namespace
}  // namespace kimbet::commands::testing
