// The request command: argument refusals as plain texts, replies and error objects, the
// owner window brought forward, calls that settle when the pool drops them, and several
// windows' requests running at once.

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <variant>

#include <gmock/gmock.h>

#include "commands/fixture.h"
#include "json/reader.h"

namespace kimbet::commands::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// Requests settle through a callback, perhaps on a pool thread. The call helpers turn that into a
// plain return value, so a test can be written as a sequence of steps.
class RequestTask : public EngineTest {
 protected:
  // Runs one call to its end and answers how it settled.
  Settled call(std::string_view window, Argument argument) {
    // Shared with the callback, because a call that settles after the wait below has given up must
    // still find its promise alive.
    auto settled = std::make_shared<std::promise<Settled>>();
    auto outcome = settled->get_future();
    request(engine, pool, std::string(window), std::move(argument),
            [settled](Settled result) { settled->set_value(std::move(result)); });
    // The limit turns a call that never settles into a failed test instead of a hanging run.
    if (outcome.wait_for(60s) != std::future_status::ready) {
      ADD_FAILURE() << "the call never settled";
      return {};
    }
    return outcome.get();
  }
  // For requests given as JSON text. It parses them directly, so the limits of read_arguments do
  // not apply here.
  Settled call(std::string_view window, std::string_view json) {
    auto value = json::parse(json);
    EXPECT_TRUE(value.ok()) << json;
    return call(window, Argument(std::move(value).value()));
  }

  // Being a member of the derived class, the pool is destroyed before the engine held by the base.
  support::Pool pool;
};

TEST_F(RequestTask, ArgumentsThatDoNotDecodeAreRefusedWithTexts) {
  struct Case {
    Argument argument;
    std::string text;
  };
  const auto parsed = [](std::string_view json) { return Argument(json::parse(json).value()); };
  // The first three cases carry no request to decode, only the way the arguments fell short. The
  // limit in the third text, 67174400, is 64 MiB plus 64 KiB.
  const Case cases[] = {
      {Absent{},
       "invalid args `request` for command `request`: command request missing required key "
       "request"},
      {BytesBody{},
       "invalid args `request` for command `request`: command request expected a value for key "
       "request but the IPC call used a bytes payload"},
      {Oversize{},
       "invalid args `request` for command `request`: command request payload exceeds the limit "
       "of 67174400 bytes"},
      {parsed(R"({"id":"x"})"),
       "invalid args `request` for command `request`: missing field `type`"},
      {parsed("5"),
       "invalid args `request` for command `request`: invalid type: integer `5`, expected "
       "internally tagged enum Request"},
  };
  for (const Case& sample : cases) {
    // A plain local captured by reference is enough, as the callback has to run before request
    // returns.
    bool settled = false;
    request(engine, pool, "main", sample.argument, [&](Settled result) {
      settled = true;
      EXPECT_FALSE(result.resolved);
      EXPECT_EQ(result.value, sample.text);
    });
    // Refusals settle before anything is queued.
    EXPECT_TRUE(settled) << sample.text;
  }
  // Request names are matched by exact case, so "Open" is unknown. Only the beginning of the list
  // is compared; names further on may change without touching this test.
  const Settled unknown = call("main", R"({"type":"Open"})");
  EXPECT_THAT(unknown.value.get<std::string>(),
              StartsWith("invalid args `request` for command `request`: unknown variant `Open`, "
                         "expected one of `aiSettings`, `configureAi`,"));
}

// An invoke's arguments text becomes its argument "request": refused unread past 64 MiB and
// 64 KiB (a text of nested arrays that long would otherwise fail on its depth) and as it is read
// past 1,048,576 values, moved out of the parsed arguments otherwise.
TEST(ReadArguments, TakesTheRequestMemberOrRefusesAnOversizeText) {
  struct Case {
    const char* name;
    std::string text;
    std::variant<Argument, std::string> expected;  // the argument, or the reader's error
  };
  const auto value = [](std::string_view json) { return Argument(json::parse(json).value()); };
  // 67,174,400 bytes in all, the request's padding filling what the rest leaves.
  const std::string_view head = R"({"type":"ready","pad":")";
  // The head takes 23 bytes, the closing characters 3 and the member's name with its brace 11,
  // which leaves 67174363 bytes of padding. The two pieces subtracted here are appended below.
  std::string request(head);
  request.append(67174400 - head.size() - std::string_view(R"("}})").size() -
                     std::string_view(R"({"request":)").size(),
                 'p');
  request += R"("})";
  std::string longest = R"({"request":)";
  longest += request;
  longest += '}';
  // A request of `items` zeros in a list: with the arguments, 4 values more.
  const auto padded = [](std::size_t items) {
    // The first zero is written ahead of the loop, which adds the others with their commas:
    // padded(3) ends in [0,0,0]. The count must be at least 1.
    std::string text = R"({"type":"ready","pad":[0)";
    for (std::size_t i = 1; i < items; ++i) text += ",0";
    return text + "]}";
  };
  const auto arguments = [](const std::string& request) {
    return R"({"request":)" + request + "}";
  };
  // The value limit counts containers too. The arguments object, the request object, the type's
  // text and the list make 4, so 1048572 zeros reach 1048576 exactly and one more is refused. A
  // member given twice counts with its last value, and arguments that are a list are treated as
  // having no request.
  const Case cases[] = {
      {"a request", R"({"request":{"type":"ready"},"other":1})", value(R"({"type":"ready"})")},
      {"the last of repeated members", R"({"request":1,"request":[2]})", value("[2]")},
      {"no member", R"({"other":{"type":"ready"}})", Absent{}},
      {"not an object", R"([{"request":1}])", Absent{}},
      {"not JSON", "{", std::string("EOF while parsing an object at line 1 column 1")},
      {"too long by one byte", std::string(67174401, '['), Oversize{}},
      {"as long as taken", longest, value(request)},
      {"as many values as taken", arguments(padded(1048572)), value(padded(1048572))},
      {"a value more than taken", arguments(padded(1048573)), Oversize{}},
  };
  // Guards the padding sum above: with any other length, the case at the limit would not test the
  // limit.
  ASSERT_EQ(longest.size(), 67174400u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_arguments(c.text);
    // A text in "expected" means that the reader must fail with just this message; otherwise the
    // argument is compared.
    if (const auto* error = std::get_if<std::string>(&c.expected)) {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().text(), *error);
      continue;
    }
    ASSERT_TRUE(read.ok()) << read.error().debug();
    const Argument& expected = std::get<Argument>(c.expected);
    // Comparing the alternative is enough for Absent and Oversize, which carry nothing more to
    // check. Only a parsed tree is compared by content.
    ASSERT_EQ(read->index(), expected.index());
    if (const auto* tree = std::get_if<json::Value>(&expected)) {
      EXPECT_EQ(std::get<json::Value>(*read).to_nlohmann(), tree->to_nlohmann());
    }
  }
}

TEST_F(RequestTask, RepliesResolveAndErrorsRejectWithTheirObjects) {
  const Settled settings = call("main", R"({"type":"settings"})");
  EXPECT_TRUE(settings.resolved);
  EXPECT_EQ(settings.value["language"], "auto");
  // No document has the id "x", so the rejection carries the whole localized error object and not
  // a plain text.
  const Settled closed = call("main", R"({"type":"chunk","id":"x","from":0,"length":1})");
  EXPECT_FALSE(closed.resolved);
  EXPECT_EQ(reply_text(closed.value), R"({"code":"Localized","message":{"key":"backend.closed"}})");
}

TEST_F(RequestTask, AnotherWindowsDocumentBringsItsWindowForward) {
  // The document belongs to the window that made it, even before the host knows a window of that
  // name.
  const std::string id = untitled("main", "text");
  const std::string edit = text_of(
      {{"type", "edit"}, {"id", id}, {"revision", 0}, {"changes", nlohmann::json::array()}});
  // Added as minimized, so that bringing it forward takes two calls in a fixed order: restore
  // first, then focus.
  host->add("main", 1320, 860, /*minimized=*/true);

  const Settled refused = call("window-2", edit);
  EXPECT_EQ(reply_text(refused.value), R"({"code":"OtherWindow","message":"main"})");
  EXPECT_THAT(host->calls(), ElementsAre("unminimize main", "focus main"));
  EXPECT_EQ(host->focused(), "main");

  // The owner's window is gone: nothing comes forward, the refusal stays.
  ASSERT_TRUE(host->destroy("main").ok());
  EXPECT_EQ(reply_text(call("window-2", edit).value), R"({"code":"OtherWindow","message":"main"})");
  // Since the earlier calls, only the destroy itself was added, so the second refusal asked
  // nothing of the host.
  EXPECT_THAT(host->calls(), ElementsAre("unminimize main", "focus main", "destroy main"));
}

TEST_F(RequestTask, ACallDroppedByThePoolStillSettles) {
  // With a single worker, one blocking task is enough to keep every later request in the queue.
  auto small = std::make_unique<support::Pool>(1);
  std::promise<void> release;
  std::promise<void> busy;
  small->submit([&busy, done = release.get_future().share()] {
    busy.set_value();
    done.wait();
  });
  // The request may be queued only after the worker has taken the blocking task. Otherwise it
  // might run instead of being dropped.
  busy.get_future().wait();
  std::promise<Settled> settled;
  request(engine, *small, "main", json::parse(R"({"type":"settings"})").value(),
          [&](Settled result) { settled.set_value(std::move(result)); });
  // The pool is destroyed on another thread because its worker is still held until the release
  // below; a wait for that worker here would never end.
  std::thread closing([&] { small.reset(); });
  auto outcome = settled.get_future();
  // The result has to arrive before the worker is released, so a dropped call settles without
  // waiting for the task that is running.
  ASSERT_EQ(outcome.wait_for(60s), std::future_status::ready);
  release.set_value();
  closing.join();
  EXPECT_EQ(reply_text(outcome.get().value),
            R"({"code":"Io","message":"request task was cancelled"})");
}

// Requests of several windows at once, run again under ThreadSanitizer by `make tsan`.
class RequestTaskConcurrency : public RequestTask {};

TEST_F(RequestTaskConcurrency, SeveralWindowsRunTheirRequestsAtOnce) {
  constexpr int kWindows = 6;
  constexpr int kRounds = 40;
  std::vector<std::string> windows;
  std::vector<std::string> ids;
  for (int w = 0; w < kWindows; ++w) {
    windows.push_back(w == 0 ? "main" : "window-" + std::to_string(w));
    // Each window makes its own document and is its owner, which decides below whose edits are
    // taken.
    ids.push_back(untitled(windows.back(), "start"));
  }
  nlohmann::json all_ids = ids;
  std::vector<std::thread> pages;
  std::atomic<int> failures{0};
  for (int w = 0; w < kWindows; ++w) {
    pages.emplace_back([&, w] {
      const std::string& window = windows[w];
      // The next window's document, wrapping round: window 5 takes that of window 0. So every
      // document is edited by its owner while another window tries the same.
      const std::string& other = ids[(w + 1) % kWindows];
      for (int round = 0; round < kRounds; ++round) {
        // Each accepted edit raises the revision by one and nobody else may change the document,
        // so the round's number is the revision to expect.
        const auto edit = text_of({{"type", "edit"},
                                   {"id", ids[w]},
                                   {"revision", round},
                                   {"changes", {{{"from", 0}, {"to", 0}, {"insert", "x"}}}}});
        // The revision 0 is out of date after the owner's first edit, yet the answer must still be
        // OtherWindow: ownership is reported ahead of a stale revision.
        const auto steal = text_of({{"type", "edit"},
                                    {"id", other},
                                    {"revision", 0},
                                    {"changes", nlohmann::json::array()}});
        // Reading is open to every window, unlike editing, so this request on the neighbour's
        // document must resolve.
        const auto read = text_of({{"type", "chunk"}, {"id", other}, {"from", 0}, {"length", 100}});
        const auto poll = text_of({{"type", "statuses"}, {"ids", all_ids}});
        const auto session =
            text_of({{"type", "saveWindow"}, {"snapshot", nlohmann::json::object()}});
        // Failures are counted and checked after the join, which keeps each page going through all
        // its rounds.
        if (!call(window, edit).resolved) ++failures;
        if (call(window, steal).value !=
            nlohmann::json{{"code", "OtherWindow"}, {"message", windows[(w + 1) % kWindows]}})
          ++failures;
        if (!call(window, read).resolved || !call(window, poll).resolved) ++failures;
        if (!call(window, session).resolved || !call(window, R"({"type":"openedFiles"})").resolved)
          ++failures;
      }
    });
  }
  for (auto& page : pages) page.join();
  EXPECT_EQ(failures, 0);
  for (int w = 0; w < kWindows; ++w) {
    // Forty accepted edits give revision 40. A higher number would mean that a refused edit was
    // applied, a lower one that an edit was lost.
    EXPECT_EQ(engine->document(ids[w]).value()->with([&](auto& locked) { return locked.revision; }),
              static_cast<std::uint64_t>(kRounds));
  }
}

}  // namespace
}  // namespace kimbet::commands::testing
