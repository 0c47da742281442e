/*
 * Checks what print and picture jobs report when they time out, are cancelled or stopped, or are
 * given an odd page. Jobs are used at two levels. print_pdf, print_panel and capture_png start a
 * job, return a ticket and report a code such as kimbet.pdf.cancelled to a callback while the main
 * loop runs. The calls of Pdf and WebKit block until the job is over and return an error such as
 * backend.cancelled, so they are made off the main thread while the loop turns on it. The
 * callbacks write to the tests' locals by reference, so the loop must run until the reports are
 * in.
 */
#include "platform/webkit/job.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pdf/read_pdf.h"
#include "platform/webkit/printing.h"
#include "platform/webkit/scripts.h"
#include "platform/webkit/snapshot.h"
#include "png/png.h"
#include "print_error.h"
#include "webkit/desktop.h"

namespace kimbet::platform::webkit {
namespace {

using namespace std::chrono_literals;
using tests::while_the_main_loop_runs;

// A loopback port that takes connections and never answers them: what the page asks of it
// never loads.
class SilentServer {
 public:
  SilentServer() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing the address leaves its port at 0, which asks the kernel for any free port, so that
    // tests running side by side do not collide.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), size), 0);
    // The kernel completes up to about this many connections by itself. Since accept is never
    // called, a client connects, sends its request and then waits, where a closed port would have
    // failed it at once.
    EXPECT_EQ(::listen(socket_, 16), 0);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size);
    // The port the kernel chose is known only after bind, and comes back in network byte order.
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(socket_); }
  std::string url(std::string_view name) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + std::string(name);
  }

 private:
  int socket_ = -1;
  int port_ = 0;
};

// The test framework builds a new fixture for each test, so each has its own server and port,
// which stay open until the test's body has ended.
class Jobs : public tests::DesktopTest {
 protected:
  SilentServer server_;
  // A picture that holds up the page's load.
  std::string never_loads() const {
    return "<article><p>Wait</p><img src=\"" + server_.url("held.png") + "\"></article>";
  }
  // A picture that waits far below the view, so the page loads but the picture never does.
  std::string picture_never_loads() const {
    // The lazy attribute keeps the picture out of the load event, and the 20000px margin keeps it
    // too far from the view to be fetched, so a wait for all pictures cannot end.
    return "<article><p>Wait</p><img loading=\"lazy\" style=\"margin-top:20000px\" src=\"" +
           server_.url("lazy.png") + "\"></article>";
  }
};

// Meant for a page stuck in its load: the 300 ms run out first.
const Limits kShortTime{300ms, 100ms, 101};
// Meant for a page that loads but whose pictures do not: the 60 s are out of reach, so three looks
// a millisecond apart are what ends the wait.
const Limits kFewPolls{60s, 1ms, 3};

TEST_F(Jobs, APageThatDoesNotGetReadyInTimeIsTimedOut) {
  // Both limits come back to a blocking caller as the same message; the subject alone tells a
  // print from a picture.
  const error::Error pdf_late(messages::Message("backend.timedOut").value("subject", "PDF"));
  const error::Error png_late(messages::Message("backend.timedOut").value("subject", "PNG"));
  const struct {
    const char* what;
    std::string page;
    Limits limits;
  } cases[] = {
      {"never loads", never_loads(), kShortTime},
      {"its pictures never load", picture_never_loads(), kFewPolls},
  };
  for (const auto& [what, page, limits] : cases) {
    // The limits belong to the backend, not to the call, so each case makes its own printer and
    // its own picture taker.
    Pdf printer(limits);
    const Status printed = while_the_main_loop_runs(
        [&] { return printer.print(page, folder_ / "late.pdf", false, {}, 0); });
    ASSERT_FALSE(printed.ok()) << what;
    EXPECT_EQ(printed.error(), pdf_late) << what;
    // The failed print must not leave an empty or partial file at the target path.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "late.pdf")) << what;

    WebKit pictures(limits);
    const auto shot =
        while_the_main_loop_runs([&] { return pictures.snapshot(page, 200, std::nullopt, 1); });
    ASSERT_FALSE(shot.ok()) << what;
    EXPECT_EQ(shot.error(), png_late) << what;
  }
}

// Starts three jobs at once on one main loop, each with a wait that cannot be met, and checks that
// each gives the code of its own wait.
TEST_F(Jobs, EachRunsOutOfTimeItsOwnWayAndReportsOnce) {
  struct Reports {
    std::vector<std::string> codes;
  };
  // Lists rather than single values, so that a second report from the same job would show as a
  // second entry.
  Reports print_reports, panel_reports, picture_reports;
  // A report without an error is kept as "none", which tells a job that succeeded from one that
  // has not reported yet. The returned callback holds a reference, so the Reports must outlive the
  // job.
  const auto report_to = [](Reports& reports) {
    return [&reports](std::optional<std::string_view> error) {
      reports.codes.emplace_back(error.value_or("none"));
    };
  };
  print_pdf(
      {never_loads(), (folder_ / "a.pdf").string(), std::string(layout_script()), false, {}, 0},
      report_to(print_reports), kShortTime);
  // This page finishes loading, so the panel's job gets past the wait that stops the print above
  // and runs out in the wait for pictures, before a dialog could open.
  print_panel({picture_never_loads(), std::string(layout_script()), 0}, report_to(panel_reports),
              kFewPolls);
  capture_png(
      {picture_never_loads(), std::string(measure_script()), 200, 1, 0, -1},
      [&](Taken taken) { picture_reports.codes.push_back(taken.error.value_or("none")); },
      kFewPolls);
  // Waits for the slowest of the three; the faster ones have that much longer to report twice by
  // mistake.
  tests::run_main_loop_until([&] {
    return !print_reports.codes.empty() && !panel_reports.codes.empty() &&
           !picture_reports.codes.empty();
  });
  // A job that finishes later, after every event of the three has had its turn.
  std::vector<std::string> later;
  capture_png({"<article>Later</article>", std::string(measure_script()), 100, 1, 0, -1},
              [&](Taken taken) { later.push_back(taken.error.value_or("none")); });
  tests::run_main_loop_until([&] { return !later.empty(); });

  // Comparing with a list of one entry checks the code and the number of reports together.
  EXPECT_EQ(print_reports.codes, std::vector<std::string>{std::string(kPdfLayoutTimeout)});
  EXPECT_EQ(panel_reports.codes, std::vector<std::string>{std::string(kPdfResourcesTimeout)});
  EXPECT_EQ(picture_reports.codes, std::vector<std::string>{std::string(kPngTimeout)});
  EXPECT_EQ(later, std::vector<std::string>{"none"});
}

TEST_F(Jobs, PrintingThatNeverEndsIsTimedOutAndLeavesNoFile) {
  // Printing takes several trips to the web process: a limit of a millisecond always runs out.
  const Limits no_time_to_print{60s, 100ms, 101, 1ms};
  // The first three limits are ample for this small page, so the fourth, for the printing itself,
  // is the one that runs out.
  Pdf printer(no_time_to_print);
  const Status printed = while_the_main_loop_runs([&] {
    return printer.print(tests::page_of_markdown("# Slow\n\nText."), folder_ / "slow.pdf", false,
                         {}, 0);
  });
  ASSERT_FALSE(printed.ok());
  EXPECT_EQ(printed.error(),
            error::Error(messages::Message("backend.timedOut").value("subject", "PDF")));
  // By this point printing had been asked for, unlike in a load that times out, so a file may have
  // been begun and must be gone.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "slow.pdf"));
}

TEST_F(Jobs, ACancelledJobReportsOnceWhenEverItIsCancelled) {
  std::vector<std::string> printed, pictured;
  // No limits are passed here, so the defaults apply and the cancels below have to come before
  // those run out.
  const auto pdf_ticket = print_pdf(
      {never_loads(), (folder_ / "a.pdf").string(), std::string(layout_script()), false, {}, 0},
      [&](std::optional<std::string_view> error) { printed.emplace_back(error.value_or("none")); });
  const auto png_ticket =
      capture_png({never_loads(), std::string(measure_script()), 200, 1, 0, -1},
                  [&](Taken taken) { pictured.push_back(taken.error.value_or("none")); });
  cancel(png_ticket);  // before the job has even been set up
  // Stops as soon as the picture has reported. The print's page is still held by the server, so
  // the next cancel meets a job in the middle of its load.
  tests::run_main_loop_until([&] { return !pictured.empty(); });
  cancel(pdf_ticket);  // while its page loads
  cancel(pdf_ticket);
  // Cancelling a ticket twice, or one that was never given out, must do nothing: no second report
  // and no harm to other jobs.
  cancel(pdf_ticket + png_ticket + 1000);  // no such job
  tests::run_main_loop_until([&] { return !printed.empty(); });
  cancel(png_ticket);  // after it has finished
  std::vector<std::string> later;
  capture_png({"<article>Later</article>", std::string(measure_script()), 100, 1, 0, -1},
              [&](Taken taken) { later.push_back(taken.error.value_or("none")); });
  tests::run_main_loop_until([&] { return !later.empty(); });

  // The print was cancelled twice and the picture once more after its end, yet one report each is
  // expected.
  EXPECT_EQ(printed, std::vector<std::string>{"kimbet.pdf.cancelled"});
  EXPECT_EQ(pictured, std::vector<std::string>{"kimbet.png.cancelled"});
  EXPECT_EQ(later, std::vector<std::string>{"none"});
  EXPECT_FALSE(std::filesystem::exists(folder_ / "a.pdf"));
}

TEST_F(Jobs, CancellingABackendFreesTheCallersItHoldsUp) {
  Pdf printer;
  WebKit pictures;
  // A GLib callback is a plain function with one data pointer and cannot capture, so both backends
  // travel in a pair.
  std::pair<Pdf*, WebKit*> backends(&printer, &pictures);
  // Cancels again and again until both callers are back, so that no cancel comes too early.
  const guint cancelling = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* backends = static_cast<std::pair<Pdf*, WebKit*>*>(data);
        backends->first->cancel();
        backends->second->cancel();
        return G_SOURCE_CONTINUE;
      },
      &backends);
  Status printed;
  // A Result has to hold something from the start; this placeholder differs from the expected
  // error, so a call that never wrote its answer would be noticed.
  Result<capture::Shot> shot = messages::Message("backend.conversionFailed");
  tests::run_main_loop_during([&] {
    // Each call blocks its thread, so holding up two callers at once takes a second thread. It is
    // joined before the lambda returns, because it writes to shot.
    std::thread other([&] { shot = pictures.snapshot(never_loads(), 200, std::nullopt, 1); });
    printed = printer.print(never_loads(), folder_ / "held.pdf", false, {}, 0);
    other.join();
  });
  // The timer holds a pointer to locals, so it has to go before they do.
  g_source_remove(cancelling);
  const error::Error cancelled(messages::Message("backend.cancelled"));
  ASSERT_FALSE(printed.ok());
  EXPECT_EQ(printed.error(), cancelled);
  ASSERT_FALSE(shot.ok());
  EXPECT_EQ(shot.error(), cancelled);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "held.pdf"));
}

// A cancel that comes after the call began is never lost: not before the job starts, nor
// while its ticket is on its way back to the caller. The short limits make a lost cancel
// show as a time-out.
TEST_F(Jobs, ACancelThatComesBeforeTheTicketIsKnownStillEndsTheJob) {
  enum class When { StopBeforeTheCall, StopBeforeTheTicket, CancelAllBeforeTheTicket };
  for (const When when :
       {When::StopBeforeTheCall, When::StopBeforeTheTicket, When::CancelAllBeforeTheTicket}) {
    SCOPED_TRACE(static_cast<int>(when));
    // A new Running for each case, so that a cancel_all in one round cannot reach the next.
    Running running;
    std::stop_source stop;
    if (when == When::StopBeforeTheCall) stop.request_stop();
    const std::string code = while_the_main_loop_runs([&] {
      // "dropped" is a third possible outcome beside the time-out and the cancel, and the last
      // check accepts the cancel alone.
      return running.wait(stop.get_token(), std::string("dropped"),
                          [&](std::function<void(std::string)> reply) {
                            // The job exists from here on, but wait learns its ticket only when
                            // this lambda returns. The two cancels below fall into that gap, so
                            // they have to be remembered and applied once the ticket arrives.
                            const Ticket ticket = print_pdf(
                                {never_loads(),
                                 (folder_ / "a.pdf").string(),
                                 std::string(layout_script()),
                                 false,
                                 {},
                                 0},
                                [reply](std::optional<std::string_view> error) {
                                  reply(std::string(error.value_or("none")));
                                },
                                kShortTime);
                            if (when == When::StopBeforeTheTicket) stop.request_stop();
                            if (when == When::CancelAllBeforeTheTicket) running.cancel_all();
                            return ticket;
                          });
    });
    // Had the cancel been lost, the page would have stayed in its load for 300 ms and the code
    // would have been the layout time-out.
    EXPECT_EQ(code, kPdfCancelled);
  }
}

// One caller's stop ends its own print or picture; the calls of others on the same backends
// go on to their end.
TEST_F(Jobs, AStopEndsOneCallAndTheOthersFinish) {
  Pdf printer;
  WebKit pictures;
  // One source for each held call, so that a stop reaches that call alone, where the backend's
  // cancel() would end the others too.
  std::pair<std::stop_source, std::stop_source> stops;  // the held print's, the held picture's
  // The stops come while the main loop runs the jobs, whether or not they have begun.
  const guint stopping = g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto* stops = static_cast<std::pair<std::stop_source, std::stop_source>*>(data);
        stops->first.request_stop();
        stops->second.request_stop();
        // The timer keeps firing until it is removed; asking a stop source again after the first
        // time has no effect.
        return G_SOURCE_CONTINUE;
      },
      &stops);
  Status held_print, other_print;
  Result<capture::Shot> held_shot = messages::Message("backend.conversionFailed");
  Result<capture::Shot> other_shot = messages::Message("backend.conversionFailed");
  std::string pages;
  // Thirty top-level headings, which come out as thirty pages with the options given to the print
  // below. The length also gives the stops time to arrive while these jobs are at work.
  for (int page = 1; page <= 30; ++page)
    pages += "# Part " + std::to_string(page) + "\n\nText.\n\n";
  tests::run_main_loop_during([&] {
    std::vector<std::thread> callers;
    callers.emplace_back([&] {
      held_print =
          printer.print(never_loads(), folder_ / "held.pdf", false, {}, 0, stops.first.get_token());
    });
    callers.emplace_back([&] {
      held_shot = pictures.snapshot(never_loads(), 200, std::nullopt, 1, stops.second.get_token());
    });
    callers.emplace_back([&] {
      other_print = printer.print(tests::page_of_markdown(pages), folder_ / "other.pdf", false,
                                  {false, true, false}, 0);
    });
    callers.emplace_back([&] {
      other_shot = pictures.snapshot(tests::page_of_markdown(pages), 300, std::nullopt, 1);
    });
    // All four threads write to locals of the test, so they are joined before the loop ends and
    // the results are read.
    for (std::thread& caller : callers) caller.join();
  });
  // From here on nothing may touch stops, which the timer's callback points to.
  g_source_remove(stopping);
  const error::Error cancelled(messages::Message("backend.cancelled"));
  ASSERT_FALSE(held_print.ok());
  EXPECT_EQ(held_print.error(), cancelled);
  ASSERT_FALSE(held_shot.ok());
  EXPECT_EQ(held_shot.error(), cancelled);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "held.pdf"));
  ASSERT_TRUE(other_print.ok()) << other_print.error().debug();
  EXPECT_EQ(tests::page_texts(folder_ / "other.pdf").size(), 30u);
  ASSERT_TRUE(other_shot.ok()) << other_shot.error().debug();
  EXPECT_EQ(other_shot->width, 300u);
}

TEST_F(Jobs, ABlockingCallOnTheMainThreadIsRefusedAtOnce) {
  // The optionals start empty, so the test can tell a call that was refused from one that never
  // returned.
  struct Calls {
    Pdf printer;
    WebKit pictures;
    std::optional<Status> printed;
    std::optional<Result<capture::Shot>> shot;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  } calls;
  // An idle callback runs on the thread of the loop, which is the situation under test. If print
  // waited here, the loop could not turn to serve the job and both would hang.
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* calls = static_cast<Calls*>(data);
        calls->printed = calls->printer.print("<article>x</article>", "x.pdf", false, {}, 0);
        calls->shot = calls->pictures.snapshot("<article>x</article>", 100, std::nullopt, 1);
        g_main_loop_quit(calls->loop);
        return G_SOURCE_REMOVE;
      },
      &calls);
  g_main_loop_run(calls.loop);
  g_main_loop_unref(calls.loop);
  ASSERT_TRUE(calls.printed && calls.shot);
  ASSERT_FALSE(calls.printed->ok());
  EXPECT_EQ(calls.printed->error().kind(), error::Kind::Invalid);
  ASSERT_FALSE(calls.shot->ok());
  EXPECT_EQ(calls.shot->error().kind(), error::Kind::Invalid);
}

// Runs one picture job to its end.
Taken picture_of(PictureJob job) {
  // The callback refers to these locals; that holds because the function does not return before
  // the answer has come.
  Taken taken;
  bool answered = false;
  capture_png(std::move(job), [&](Taken answer) {
    taken = std::move(answer);
    answered = true;
  });
  tests::run_main_loop_until([&] { return answered; });
  return taken;
}

// The measure script is replaced by an expression with a chosen answer. Heights of 0, NaN (which
// JSON.stringify writes as null) and -50 all become one row, so two pixel rows at scale 2. The
// 1e999 case is written as ready text, because JSON.stringify would turn it into null as well.
TEST_F(Jobs, AMeasureAnswerOfNoUsableHeightIsOneRowAndATallOneIsRefused) {
  const struct {
    const char* what;
    const char* measure;
    const char* error;   // or null
    std::uint32_t rows;  // of the picture, at a scale of 2
  } cases[] = {
      {"a height of 0", "JSON.stringify({width:100,height:0})", nullptr, 2},
      {"a height of NaN", "JSON.stringify({width:100,height:NaN})", nullptr, 2},
      {"a negative height", "JSON.stringify({width:100,height:-50})", nullptr, 2},
      {"a huge height", "JSON.stringify({width:100,height:1e300})", "kimbet.png.too-tall", 0},
      {"a height past any number", "'{\"width\":100,\"height\":1e999}'", "kimbet.png.incomplete",
       0},
      {"a number, not JSON text", "0", "kimbet.png.incomplete", 0},
      {"NaN as text", "'NaN'", "kimbet.png.incomplete", 0},
  };
  for (const auto& [what, measure, error, rows] : cases) {
    const Taken taken = picture_of({"<article><p>x</p></article>", measure, 100, 2, 0, -1});
    // A refused picture has no PNG to look at, so its code is all there is to check.
    if (error) {
      EXPECT_EQ(taken.error.value_or("none"), error) << what;
      continue;
    }
    ASSERT_FALSE(taken.error) << what << ": " << *taken.error;
    const auto size = png::header(taken.png);
    ASSERT_TRUE(size.ok()) << what;
    EXPECT_EQ(size->width, 200u) << what;
    EXPECT_EQ(size->height, rows) << what;
  }
}

TEST_F(Jobs, APageThatGoesElsewhereOnceLoadedIsNotPrintedOrPictured) {
  // The page's scripts are off, but a refresh still navigates.
  const std::string page =
      "<!doctype html><html><head><meta http-equiv=\"refresh\" content=\"0;url=" +
      server_.url("elsewhere") + "\"></head><body><article><p>Here</p></article></body></html>";
  // The load ends normally and the refresh then starts a new one, to a server that never answers.
  // The job has to notice the move rather than print what is left of the page.
  Pdf printer;
  const Status printed = while_the_main_loop_runs(
      [&] { return printer.print(page, folder_ / "gone.pdf", false, {}, 0); });
  ASSERT_FALSE(printed.ok());
  EXPECT_EQ(printed.error(), error::Error(messages::Message("backend.cancelled")));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "gone.pdf"));

  const Taken taken = picture_of({page, std::string(measure_script()), 100, 1, 0, -1});
  EXPECT_EQ(taken.error.value_or("none"), "kimbet.png.incomplete");
}

// Asks for a scale of 0.1 and then a width of 0, and reads the floors from the picture's size: 400
// × 0.25 = 100 where 0.1 would give 40, then 1 × 2 = 2.
TEST_F(Jobs, APictureHasFloorsOfWidthAndScale) {
  Taken taken;
  bool answered = false;
  capture_png({"<article><p>x</p></article>", std::string(measure_script()), 400, 0.1, 0, -1},
              [&](Taken answer) {
                taken = std::move(answer);
                answered = true;
              });
  tests::run_main_loop_until([&] { return answered; });
  ASSERT_FALSE(taken.error) << *taken.error;
  const auto size = png::header(taken.png);
  ASSERT_TRUE(size.ok());
  EXPECT_EQ(size->width, 100u);  // the scale is raised to 0.25

  // Without this reset the second wait would end at once, and the first picture would be checked
  // again.
  answered = false;
  capture_png({"<article><p>x</p></article>", std::string(measure_script()), 0, 2, 0, -1},
              [&](Taken answer) {
                taken = std::move(answer);
                answered = true;
              });
  tests::run_main_loop_until([&] { return answered; });
  ASSERT_FALSE(taken.error) << *taken.error;
  EXPECT_EQ(png::header(taken.png)->width, 2u);  // the width is raised to 1
  EXPECT_THAT(taken.measure, ::testing::StartsWith("{\"width\":"));
}

TEST_F(Jobs, ACancelledPrintDialogIsASuccess) {
  // Answers the print dialog as a writer who changed their mind, once it shows.
  bool answered = false;
  const guint looking = g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        // The list itself belongs to the caller and is freed below, but the windows in it do not.
        // The timer looks every 50 ms because the dialog appears only after the page is laid out.
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next) {
          if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
            gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CANCEL);
            *static_cast<bool*>(data) = true;
          }
        }
        g_list_free(windows);
        return G_SOURCE_CONTINUE;
      },
      &answered);
  Pdf printer;
  const Status printed = while_the_main_loop_runs(
      [&] { return printer.print_panel(tests::page_of_markdown("# Print me\n\nPlease."), 56); });
  g_source_remove(looking);
  // Shows that a dialog did open; without it, a print that returned early with success would pass
  // too.
  EXPECT_TRUE(answered);
  EXPECT_TRUE(printed.ok()) << printed.error().debug();
}

}  // namespace
}  // namespace kimbet::platform::webkit
