// The running application's service over a real Engine.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "filesystem/scratch.h"
#include "telemetry/desktop.h"
#include "telemetry/fakes.h"

namespace kimbet::telemetry {
namespace {

using namespace std::chrono_literals;

// The service reads the settings on its own threads through the Engine that owns it. An
// Engine let go at once, while such a reading holds it, used to end on that thread, which
// then had to join itself and ended the program. Each round lets go a little later, so
// that some round lets go during the reading.
TEST(Desktop, AnEngineLetGoWhileItsServiceReadsEndsCleanly) {
  kimbet::testing::Scratch scratch;
  for (int round = 0; round < 80; ++round) {
    auto made = Engine::with_open_requests(scratch / std::to_string(round),
                                           std::make_shared<OpenRequests::element_type>(), {});
    ASSERT_TRUE(made);
    std::shared_ptr<Engine> engine = std::move(*made);
    auto transport = std::make_shared<testing::Recorder>();
    desktop::start(engine, {.version = "1.2.0",
                            .first_delay = [] { return 0ms; },
                            .beat_interval = [] { return 1ms; },
                            .transport = transport});
    const std::weak_ptr<Engine> gone = engine;
    std::this_thread::sleep_for(round * 25us);
    engine.reset();
    // The service holds the transport until it has ended and joined its threads.
    const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
    while ((!gone.expired() || transport.use_count() > 1) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(transport.use_count(), 1);
  }
}

}  // namespace
}  // namespace kimbet::telemetry
