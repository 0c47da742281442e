// The engine's history work that no request asks for: sealing every open document at exit
// while requests still run, and the thinning thread's hold on the Engine.

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "document/edit.h"
#include "engine/documents.h"
#include "engine/engine.h"
#include "engine/history.h"
#include "filesystem/scratch.h"
#include "history/operations.h"
#include "history/thinning.h"
#include "print_error.h"

namespace kimbet {
namespace {

using namespace std::chrono_literals;

class EngineHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = Engine::with_open_requests(scratch / "data",
                                              std::make_shared<OpenRequests::element_type>(), {});
    ASSERT_TRUE(started) << started.error().debug();
    engine = *started;
  }

  // Opens a new file holding `text`, then types `typed` at its end without saving.
  std::string opened_with_unsaved(const std::string& name, const std::string& text,
                                  const std::string& typed) {
    const auto path = scratch / name;
    kimbet::testing::put(path, text);
    const auto info = engine::open(*engine, path);
    EXPECT_TRUE(info) << info.error().debug();
    auto handle = engine->document(info->id).value();
    const auto edited = handle->with([&](auto& open) {
      return document::apply(open, engine->database, info->revision,
                             {{text.size(), text.size(), typed}});
    });
    EXPECT_TRUE(edited) << edited.error().debug();
    return info->id;
  }

  kimbet::testing::Scratch scratch;
  std::shared_ptr<Engine> engine;
};

TEST_F(EngineHistory, SealAllSealsEveryFileWhileARequestHoldsOneOfThem) {
  const std::vector<std::string> ids = {opened_with_unsaved("a.md", "a", " one"),
                                        opened_with_unsaved("b.md", "b", " two"),
                                        opened_with_unsaved("c.md", "c", " three")};
  ASSERT_TRUE(engine::open(*engine, std::nullopt));  // untitled: nothing to seal

  // A request on b holds its lock while the exit seals: the others go on being looked up
  // and opened meanwhile, and the seal finishes once b is let go.
  std::promise<void> holding;
  std::promise<void> done;
  std::thread request(
      [busy = engine->document(ids[1]).value(), &holding, finished = done.get_future()] {
        const auto held = busy->lock();
        holding.set_value();
        finished.wait();
      });
  holding.get_future().wait();
  auto sealing = std::async(std::launch::async, [&] { engine::seal_all(*engine); });
  std::this_thread::sleep_for(50ms);  // let the seal reach b, whatever its order
  EXPECT_TRUE(engine->document(ids[0]));
  kimbet::testing::put(scratch / "d.md", "d");
  EXPECT_TRUE(engine::open(*engine, scratch / "d.md"));
  done.set_value();
  request.join();
  sealing.get();

  const std::vector<std::string> texts = {"a one", "b two", "c three"};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const auto path = engine::document_path(*engine, ids[i]).value();
    ASSERT_TRUE(path);
    const auto versions = history::list(engine->database, path).value();
    ASSERT_EQ(versions.size(), 2u) << *path;
    EXPECT_EQ(versions[0].cause, "edit");
    EXPECT_TRUE(versions[0].sealed);
    EXPECT_EQ(history::text(engine->database, versions[0].id).value(), texts[i]);
  }
}

TEST_F(EngineHistory, TheThinningThreadHoldsNoEngineBetweenPasses) {
  const std::weak_ptr<Engine> watched = engine;
  std::promise<void> asleep;
  std::promise<void> woken;
  int passes = 0;
  long holders_while_asleep = -1;
  const history::ThinningClock clock{
      [&] {
        ++passes;
        return std::int64_t{1'000'000};
      },
      [&, woken = woken.get_future().share()](std::chrono::seconds period) {
        EXPECT_EQ(period, 86'400s);
        holders_while_asleep = watched.use_count();
        asleep.set_value();
        woken.wait();
      }};
  std::thread thinning([&clock, handle = engine::thinning_handle(engine)] {
    history::thinning_loop(handle, clock);
  });
  asleep.get_future().wait();
  EXPECT_EQ(holders_while_asleep, 1) << "only the test holds the Engine";
  engine.reset();
  EXPECT_TRUE(watched.expired());
  woken.set_value();
  thinning.join();  // it ends at its next wake-up, without another pass
  EXPECT_EQ(passes, 1);
}

}  // namespace
}  // namespace kimbet
