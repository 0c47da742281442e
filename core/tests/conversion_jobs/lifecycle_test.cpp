// A conversion job's life through the requests: the first poll, the end, cancel and release
// at each stage, the refusals of a start, the window's limits, another window's ids, the
// window's close and the quit while a job runs.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fixture.h"

namespace kimbet::conversion_jobs::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Runs conversion jobs through the JSON requests that windows send, and checks both the polled
// answers and the files left on disk. A start gives back an id, and the window then polls,
// cancels, releases or opens by that id. A PDF export stops in the test's printer until let_go or
// let_all_go, so a test first waits for the print and then acts on a job known to be running. The
// count given to wait_for_print is a running total within one test. HTML and DOCX exports need no
// letting go and are simply followed to their end.
class ConversionLifecycle : public ConversionTest {
 protected:
  void SetUp() override {
    ConversionTest::SetUp();
    document = open("main", scratch / "notes.md", "# Notes\n\nSome words.\n");
  }
  // Id of the document opened in window "main". Export requests carry it, and a start from another
  // window's document is refused.
  std::string document;
};

TEST_F(ConversionLifecycle, FirstPollShowsARunningJobAtItsFirstStage) {
  const json id = reply("main", exporting(document, scratch / "out.pdf", "pdf"));
  ASSERT_TRUE(id.is_string());
  EXPECT_EQ(id.get<std::string>().size(), 36U);
  // The printer holds the job, so every poll before it lets go sees it running.
  const json progress = poll("main", id);
  EXPECT_EQ(progress["state"], "running");
  // Reading a missing key through a const json is not allowed, so these checks rely on a running
  // job's poll carrying error, markdown and path as explicit nulls.
  EXPECT_EQ(progress["error"], nullptr);
  EXPECT_EQ(progress["markdown"], nullptr);
  EXPECT_EQ(progress["path"], nullptr);
  EXPECT_EQ(progress["warnings"], json::array());
  // The stage is compared only after this wait. Before it the worker may still be at an earlier
  // stage, so the first poll above checks the state alone.
  printer->wait_for_print();
  EXPECT_EQ(poll("main", id)["stage"], "backend.generating");
  printer->let_go();
  const json done = finished("main", id);
  EXPECT_EQ(done["state"], "done");
  EXPECT_EQ(done["stage"], "backend.complete");
  EXPECT_EQ(done["path"], (scratch / "out.pdf").string());
  // The printer's own bytes are in the target, so the finished job delivered the print and not
  // just a "done" state.
  EXPECT_EQ(kimbet::testing::take(scratch / "out.pdf"), "%PDF-held");
}

// How a job that the printer holds ends, by what the test does while it is held.
TEST_F(ConversionLifecycle, CancelReleaseAndCloseWhileRunning) {
  enum class Step { Cancel, Release, CloseWindow, CancelAfterEnd };
  const struct Case {
    Step step;
    const char* state;  // the last poll's state; empty when the job is gone
    const char* stage;
  } cases[] = {
      {Step::Cancel, "cancelled", "backend.generating"},
      {Step::Release, "", ""},
      {Step::CloseWindow, "", ""},
      {Step::CancelAfterEnd, "done", "backend.complete"},
  };
  // Serves twice: it names the round's window before it is raised, and it is the print total to
  // wait for after. The first round uses window "w0" and waits for print 1.
  int prints = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    const std::string window = "w" + std::to_string(prints);
    const std::string own = open(window, scratch / (window + ".md"), "# Own\n");
    const auto target = scratch / (window + ".pdf");
    // An earlier file at the target lets the Cancel case show that a cancelled export leaves the
    // old content in place.
    kimbet::testing::put(target, "old");
    const json id = reply(window, exporting(own, target, "pdf"));
    printer->wait_for_print(++prints);
    // Here the job ends before the cancel is sent. The cancel is still answered with null, and the
    // job must keep its "done" state and final stage.
    if (c.step == Step::CancelAfterEnd) {
      printer->let_go();
      finished(window, id);
    }
    switch (c.step) {
      case Step::Cancel:
      case Step::CancelAfterEnd:
        EXPECT_EQ(answer(window, {{"type", "cancelConversion"}, {"id", id}}), nullptr);
        break;
      case Step::Release:
        EXPECT_EQ(answer(window, {{"type", "releaseConversion"}, {"id", id}}), nullptr);
        break;
      case Step::CloseWindow:
        reply(window, {{"type", "windowClosed"}});
        break;
    }
    printer->let_go();
    const json progress = finished(window, id);
    // A released job and a closed window's job can no longer be polled, so finished hands back the
    // error answer itself and there is no state or stage to compare.
    if (*c.state == '\0') {
      EXPECT_EQ(key_of(progress), "ui.importMissing");
      continue;
    }
    EXPECT_EQ(progress["state"], c.state);
    EXPECT_EQ(progress["stage"], c.stage);
    // The cancelled job stays in the table with its error until it is released. Its path stays
    // null because nothing was written.
    if (c.step == Step::Cancel) {
      EXPECT_EQ(key_of(progress["error"]), "backend.cancelled");
      EXPECT_EQ(progress["path"], nullptr);
      EXPECT_EQ(kimbet::testing::take(target), "old");
    }
  }
  // Whatever became of the jobs, no temporary file is left beside their targets.
  for (const std::string& name : kimbet::testing::names_in(scratch.root()))
    EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

// Ending one window's job ends its print then and there; the other window's print goes on.
TEST_F(ConversionLifecycle, EndingOneJobEndsItsPrintAloneAtOnce) {
  enum class Step { Cancel, Release, CloseWindow };
  // Each round starts two prints and stops one. In the second round the windows are "ended1" and
  // "going1", the prints awaited are 3 and 4, and the stop awaited is 2.
  int prints = 0;
  int stopped = 0;
  for (const Step step : {Step::Cancel, Step::Release, Step::CloseWindow}) {
    SCOPED_TRACE(static_cast<int>(step));
    const std::string ended = "ended" + std::to_string(stopped);
    const std::string going = "going" + std::to_string(stopped);
    const auto ended_target = scratch / (ended + ".pdf");
    const json ended_id = reply(
        ended, exporting(open(ended, scratch / (ended + ".md"), "# Ended\n"), ended_target, "pdf"));
    // Waiting here, before the second window starts, makes sure that both jobs are held in the
    // printer when one of them is ended.
    printer->wait_for_print(++prints);
    const json going_id = reply(going, exporting(open(going, scratch / (going + ".md"), "# On\n"),
                                                 scratch / (going + ".pdf"), "pdf"));
    printer->wait_for_print(++prints);
    switch (step) {
      case Step::Cancel:
        EXPECT_EQ(answer(ended, {{"type", "cancelConversion"}, {"id", ended_id}}), nullptr);
        break;
      case Step::Release:
        EXPECT_EQ(answer(ended, {{"type", "releaseConversion"}, {"id", ended_id}}), nullptr);
        break;
      case Step::CloseWindow:
        reply(ended, {{"type", "windowClosed"}});
        break;
    }
    // Nothing is let go: only the job's own stop can end its print.
    printer->wait_for_stopped(++stopped);
    // Only the cancelled job can still be asked about. Release and the window's close take the job
    // away, so for them the stopped print and the missing target are the evidence.
    if (step == Step::Cancel) {
      const json progress = finished(ended, ended_id);
      EXPECT_EQ(progress["state"], "cancelled");
      EXPECT_EQ(progress["stage"], "backend.generating");
      EXPECT_EQ(key_of(progress["error"]), "backend.cancelled");
    }
    // The target's name is new in each round, so a file here could only have come from the print
    // that was stopped.
    EXPECT_FALSE(std::filesystem::exists(ended_target));
    EXPECT_EQ(poll(going, going_id)["state"], "running");
    // The other print has already stopped, so this lets the surviving job run to its normal end.
    printer->let_go();
    const json done = finished(going, going_id);
    EXPECT_EQ(done["state"], "done");
    EXPECT_EQ(kimbet::testing::take(scratch / (going + ".pdf")), "%PDF-held");
  }
}

TEST_F(ConversionLifecycle, AWindowRunsOneJobAndTheTableHoldsTwenty) {
  const json first = reply("main", exporting(document, scratch / "a.pdf", "pdf"));
  printer->wait_for_print();
  // The first job is still held by the printer, so this start meets a running job of the same
  // window and is refused.
  EXPECT_EQ(key_of(answer("main", exporting(document, scratch / "b.pdf", "pdf"))),
            "backend.taskBusy");
  printer->let_go();
  EXPECT_EQ(finished("main", first)["state"], "done");
  // Ended jobs stay until released and count towards the twenty.
  std::vector<json> ids = {first};
  // Counts from 1 to 19, which with the first job makes twenty. Each export is followed to its end
  // before the next, since the window may run only one at a time.
  for (int i = 1; i < 20; ++i) {
    ids.push_back(reply("main", exporting(document, scratch / "c.html", "html")));
    EXPECT_EQ(finished("main", ids.back())["state"], "done");
  }
  // Another window's start takes the place of the oldest of them.
  const std::string theirs = open("other", scratch / "theirs.md", "# Theirs\n");
  // This is the twenty-first start. The first job drops out to make room, leaving "main" with
  // nineteen jobs and "other" with one.
  EXPECT_TRUE(reply("other", exporting(theirs, scratch / "d.html", "html")).is_string());
  EXPECT_EQ(key_of(answer("main", {{"type", "releaseConversion"}, {"id", ids.front()}})),
            "ui.importMissing");
  // Just one job was dropped: the second oldest still answers.
  EXPECT_EQ(poll("main", ids[1])["state"], "done");
  // The window holding the most jobs makes room by releasing its own.
  EXPECT_EQ(key_of(answer("main", exporting(document, scratch / "e.html", "html"))),
            "backend.taskBusy");
  // The table is full again, and "main" is refused while it holds nineteen of the twenty.
  // Releasing one leaves nineteen in all, so the same export then starts.
  EXPECT_EQ(answer("main", {{"type", "releaseConversion"}, {"id", ids[1]}}), nullptr);
  EXPECT_TRUE(reply("main", exporting(document, scratch / "e.html", "html")).is_string());
}

// The running jobs' memory is bounded together: with room for one job's estimate, a second
// window's export waits at its first stage until the first has ended, and a cancel ends it
// there.
TEST_F(ConversionLifecycle, AJobThatWouldPassTheMemoryBoundWaitsItsTurn) {
  EXPECT_EQ(engine->conversion_memory.limit(), 536'870'912U) << "512 MiB";
  // Worked through: 1,048,576 bytes times 16 is 16,777,216, and the fixed 16 MiB is another
  // 16,777,216, which gives 33,554,432.
  EXPECT_EQ(memory_estimate(1'048'576), 33'554'432U) << "16 MiB and 16 bytes an input byte";
  // Room for one small export's estimate (16 MiB and a little), not two.
  engine->conversion_memory.set_limit(25'165'824);
  const std::string theirs = open("other", scratch / "theirs.md", "# Theirs\n");
  const json first = reply("main", exporting(document, scratch / "a.pdf", "pdf"));
  printer->wait_for_print();
  // The start succeeds and gives an id even though there is no memory for the job yet. The bound
  // is now 24 MiB and the held job has taken a little over 16, so under 8 remain.
  const json second = reply("other", exporting(theirs, scratch / "b.pdf", "pdf"));
  while (engine->conversion_memory.waiting() == 0) std::this_thread::sleep_for(1ms);
  // The loop above has seen a job waiting for memory, so this poll finds the second worker stopped
  // there and not merely on its way.
  EXPECT_EQ(poll("other", second)["stage"], "backend.preparing");
  printer->let_go();
  EXPECT_EQ(finished("main", first)["state"], "done");
  // The first job's end gave its memory back. Only then can the second job reach the printer,
  // where its print is the second in the total.
  printer->wait_for_print(2);
  printer->let_go();
  EXPECT_EQ(finished("other", second)["state"], "done");
  EXPECT_EQ(kimbet::testing::take(scratch / "b.pdf"), "%PDF-held");

  // The same arrangement once more, with "main" holding the memory, this time to cancel the
  // waiting job instead of giving it room.
  const json held = reply("main", exporting(document, scratch / "c.pdf", "pdf"));
  printer->wait_for_print(3);
  const json waiting = reply("other", exporting(theirs, scratch / "d.pdf", "pdf"));
  while (engine->conversion_memory.waiting() == 0) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(answer("other", {{"type", "cancelConversion"}, {"id", waiting}}), nullptr);
  // Nothing has been let go yet, so the waiting job can end only through its cancel. If a cancel
  // did not wake a job that waits for memory, this would not come to an end.
  const json cancelled = finished("other", waiting);
  EXPECT_EQ(cancelled["state"], "cancelled");
  EXPECT_EQ(cancelled["stage"], "backend.preparing");
  EXPECT_EQ(key_of(cancelled["error"]), "backend.cancelled");
  printer->let_go();
  EXPECT_EQ(finished("main", held)["state"], "done");
  // The job was cancelled before it got its memory, so it never reached the printer or its target.
  EXPECT_FALSE(std::filesystem::exists(scratch / "d.pdf"));
}

TEST_F(ConversionLifecycle, AnotherWindowsJobIsUnknownToIt) {
  const json id = reply("main", exporting(document, scratch / "a.pdf", "pdf"));
  printer->wait_for_print();
  // A cancel or release from the wrong window gets the same answer as an id that does not exist,
  // so the asker cannot tell that the job is there.
  for (const char* kind : {"conversion", "cancelConversion", "releaseConversion"})
    EXPECT_EQ(key_of(answer("other", {{"type", kind}, {"id", id}})), "ui.importMissing") << kind;
  EXPECT_EQ(key_of(answer("other", {{"type", "acceptImport"}, {"id", id}, {"markdown", "x"}})),
            "ui.importMissing");
  EXPECT_EQ(key_of(answer("main", {{"type", "conversion"}, {"id", "not-a-job"}})),
            "ui.importMissing");
  printer->let_go();
  // Ending in "done" also shows that the other window's cancel and release above left the job
  // untouched.
  EXPECT_EQ(finished("main", id)["state"], "done");
  // An export is never accepted as an import.
  EXPECT_EQ(key_of(answer("main", {{"type", "acceptImport"}, {"id", id}, {"markdown", "x"}})),
            "backend.taskIncomplete");
}

TEST_F(ConversionLifecycle, AStartIsRefusedBeforeAnyJobExists) {
  const std::string elsewhere = open("other", scratch / "theirs.md", "# Theirs\n");
  // The edit takes the document past revision 0, so the first case's export request no longer
  // matches it and is refused with "Revision".
  reply("main", {{"type", "edit"},
                 {"id", document},
                 {"revision", 0},
                 {"changes", {{{"from", 0}, {"to", 0}, {"insert", "x"}}}}});
  // One byte over the limit of 10 times 1,048,576, which is 10,485,760. The next document has
  // exactly that size and must pass.
  const std::string large = open("main", scratch / "large.md", std::string(10'485'761, 'a'));
  const std::string limit = open("main", scratch / "limit.md", std::string(10'485'760, 'a'));
  const struct Case {
    json request;
    const char* error;
  } cases[] = {
      {exporting(document, scratch / "a.html", "html"), "Revision"},
      {exporting(elsewhere, scratch / "a.html", "html"), "OtherWindow"},
      {exporting("no-such-document", scratch / "a.html", "html"), "backend.closed"},
      {exporting(large, scratch / "a.html", "html"), "backend.limit"},
  };
  for (const Case& c : cases) {
    // The error is the start's own answer here, with no id and nothing to poll, unlike the
    // failures that a worker reports later.
    const json refused = answer("main", c.request);
    EXPECT_EQ(key_of(refused), c.error) << c.request;
  }
  const json over = answer("main", exporting(large, scratch / "a.html", "html"));
  EXPECT_EQ(over["message"]["labels"]["subject"], "ui.exportCurrent");
  EXPECT_EQ(over["message"]["values"]["limit"], "10 MiB");
  // A text of exactly the limit is exported.
  EXPECT_EQ(exported("main", exporting(limit, scratch / "limit.html", "html"))["state"], "done");
}

// A worker's failures end its job in "error" with the route's error; the start succeeded.
TEST_F(ConversionLifecycle, WorkerFailuresEndTheJobInError) {
  // Opening page.html puts its own text in the file, replacing this content. The document's source
  // is then an HTML file, so exporting to the same path would overwrite the source.
  kimbet::testing::put(scratch / "page.html", "<p>old</p>");
  const std::string page = open("main", scratch / "page.html", "# Page\n");
  // A folder whose name has the right extension, so the export gets past the extension check and
  // fails on what the target is.
  std::filesystem::create_directories(scratch / "folder.html");
  const struct Case {
    json request;
    const char* error;
  } cases[] = {
      {exporting(document, scratch / "a.html", "html", {{"margin_mm", 4.9}}),
       "backend.marginRange"},
      {exporting(document, scratch / "a.docx", "docx", {{"margin_mm", 50.1}}),
       "backend.marginRange"},
      {exporting(document, scratch / "a.docx", "docx", {{"template", "no-such-template"}}),
       "backend.invalid"},
      {exporting(document, std::nullopt, "png"), "backend.onlyPdf"},
      {exporting(document, std::nullopt, "html"), "backend.onlyPdf"},
      {exporting(document, scratch / "a.htm", "html"), "backend.exportExtension"},
      {exporting(document, scratch / "a", "html"), "backend.exportExtension"},
      {exporting(document, scratch / "a.doc", "docx"), "backend.exportExtension"},
      {exporting(document, scratch / "a.html", "pdf"), "backend.exportExtension"},
      {exporting(document, scratch / "folder.html", "html"), "backend.invalid"},
      {exporting(page, scratch / "page.html", "html"), "backend.exportOverwrite"},
      {exporting(document, scratch / "a.hwpx", "hwpx", {{"template", "no-such-template"}}),
       "backend.invalid"},
      {exporting(document, scratch / "a.hwp", "hwpx"), "backend.exportExtension"},
      // No desktop draws pictures of pages here.
      {exporting(document, scratch / "a.png", "png"), "backend.pdfDesktop"},
  };
  for (const Case& c : cases) {
    // Each start must give an id even though the request is bad. The fault shows only in the
    // polled job.
    const json id = reply("main", c.request);
    const json progress = finished("main", id);
    EXPECT_EQ(progress["state"], "error") << c.request;
    EXPECT_EQ(key_of(progress["error"]), c.error) << c.request;
    EXPECT_EQ(progress["path"], nullptr);
    reply("main", {{"type", "releaseConversion"}, {"id", id}});
  }
  // The file still holds the text it was opened with, so the refused export did not write over its
  // own source.
  EXPECT_EQ(kimbet::testing::take(scratch / "page.html"), "# Page\n");
  EXPECT_FALSE(std::filesystem::exists(scratch / "a.html"));
}

// Margins of 5 and 50 are themselves allowed, where 4.9 and 50.1 are refused, and the extension is
// matched whatever its letter case.
TEST_F(ConversionLifecycle, MarginsAndExtensionsAtTheirLimitsPass) {
  const struct Case {
    double margin;
    const char* name;
    const char* format;
  } cases[] = {
      {5.0, "five.HTML", "html"},
      {50.0, "fifty.Html", "html"},
      {20.0, "notes.DOCX", "docx"},
      {50.0, "notes.Hwpx", "hwpx"},
  };
  for (const Case& c : cases) {
    const json progress = exported(
        "main", exporting(document, scratch / c.name, c.format, {{"margin_mm", c.margin}}));
    EXPECT_EQ(progress["state"], "done") << c.name << progress;
    // The file must exist under the name exactly as given. The extension's capitals are accepted,
    // not rewritten.
    EXPECT_TRUE(std::filesystem::exists(scratch / c.name)) << c.name;
  }
  // The default template is never looked up.
  EXPECT_EQ(exported("main", exporting(document, scratch / "plain.docx", "docx",
                                       {{"template", "default"}}))["state"],
            "done");
}

TEST_F(ConversionLifecycle, APrintoutWritesNothingAndWarnsOfNoPicture) {
  // No gone.png is ever put in the folder. A PDF export would warn about such a picture.
  const std::string pictured = open("main", scratch / "pictured.md", "![gone](gone.png)\n");
  const json progress = exported("main", exporting(pictured, std::nullopt, "print"));
  // No print is let go in this test, so a job in "print" format comes to its end without waiting
  // on the held printer.
  EXPECT_EQ(progress["state"], "done") << progress;
  EXPECT_EQ(progress["path"], nullptr);
  EXPECT_EQ(progress["warnings"], json::array());
}

TEST_F(ConversionLifecycle, APreviewLivesAsLongAsItsJob) {
  printer->let_all_go();
  const json id = reply("main", exporting(document, std::nullopt, "pdf"));
  const json progress = finished("main", id);
  // An assertion that stops the test, because a failed job has a null path and reading that as a
  // string would throw.
  ASSERT_EQ(progress["state"], "done") << progress;
  const std::filesystem::path preview = progress["path"].get<std::string>();
  EXPECT_EQ(preview.filename(), "preview.pdf");
  EXPECT_EQ(kimbet::testing::take(preview), "%PDF-held");
  EXPECT_EQ(printer->previews(), 1);
  reply("main", {{"type", "releaseConversion"}, {"id", id}});
  // The worker lets go of its job as it ends; the poll above saw it ended.
  EXPECT_TRUE(stop_all(*engine, std::chrono::seconds(30), [] {}));
  // The preview's whole folder must go, not only the PDF. Checking before the workers had stopped
  // could find it still there.
  EXPECT_FALSE(std::filesystem::exists(preview.parent_path()));
}

// Only the file a finished export wrote opens, for the window that exported it.
TEST_F(ConversionLifecycle, OpenHandsTheWrittenFileToTheDesktop) {
  const auto open_job = [&](std::string_view window, const json& id) {
    return answer(window, {{"type", "openConversion"}, {"id", id}});
  };
  const json job = reply("main", exporting(document, scratch / "out.pdf", "pdf"));
  printer->wait_for_print();
  EXPECT_EQ(key_of(open_job("main", job)), "backend.taskIncomplete");
  // From here on no print is held, so the two later PDF exports end without a let_go of their own.
  printer->let_all_go();
  ASSERT_EQ(finished("main", job)["state"], "done");
  EXPECT_EQ(key_of(open_job("other", job)), "ui.importMissing");
  EXPECT_EQ(open_job("main", job), nullptr);

  const json preview = reply("main", exporting(document, std::nullopt, "pdf"));
  ASSERT_EQ(finished("main", preview)["state"], "done");
  // A finished preview has a path, yet it is refused like a running job, since it was exported
  // without a target.
  EXPECT_EQ(key_of(open_job("main", preview)), "backend.taskIncomplete");

  // Set before the request, so that the export itself succeeds and only the opening of its file
  // fails, which the window gets as an "Io" error.
  opener->fail((scratch / "failing.pdf").string());
  const json failing = reply("main", exporting(document, scratch / "failing.pdf", "pdf"));
  ASSERT_EQ(finished("main", failing)["state"], "done");
  EXPECT_EQ(key_of(open_job("main", failing)), "Io");
  // Just two calls arrive, in order. The running job, the other window's request and the preview
  // were turned away before the desktop was asked.
  EXPECT_EQ(opener->calls(),
            (std::vector<std::string>{"open_file " + (scratch / "out.pdf").string(),
                                      "open_file " + (scratch / "failing.pdf").string()}));
}

TEST_F(ConversionLifecycle, TheQuitEndsARunningExportAndWaitsForItsWorker) {
  kimbet::testing::put(scratch / "long.pdf", "old");
  const json id = reply("main", exporting(document, scratch / "long.pdf", "pdf"));
  printer->wait_for_print();
  // The print is never let go, so the job can end only because the quit stops it. A true answer
  // within the 30 seconds means that its worker has ended too.
  EXPECT_TRUE(stop_all(*engine, std::chrono::seconds(30), [] {}));
  // The job can still be polled after the quit and reports the same state and error as one
  // cancelled by request.
  const json progress = poll("main", id);
  EXPECT_EQ(progress["state"], "cancelled");
  EXPECT_EQ(key_of(progress["error"]), "backend.cancelled");
  EXPECT_EQ(kimbet::testing::take(scratch / "long.pdf"), "old");
  // The full listing shows that the stopped export left no temporary file beside the old PDF.
  EXPECT_EQ(kimbet::testing::names_in(scratch.root()),
            (std::vector<std::string>{"data", "long.pdf", "notes.md"}));
}

}  // namespace
}  // namespace kimbet::conversion_jobs::testing
