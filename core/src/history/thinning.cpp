#include "history/thinning.h"

#include <system_error>
#include <thread>
#include <vector>

#include "history/files.h"
#include "history/record.h"
#include "history/store.h"

namespace kimbet::history {
namespace {

constexpr std::int64_t kRecent = 86'400;    // younger versions are never thinned
constexpr std::int64_t kMonth = 2'592'000;  // older versions are thinned by day
constexpr std::int64_t kHour = 3'600;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

struct Row {
  std::int64_t id;
  std::string path;
  std::int64_t at;
  bool named;
};

// Where an old version falls: its band (hourly or daily) and its bucket in that band.
struct Place {
  bool daily;
  std::int64_t bucket;
  bool operator==(const Place&) const = default;
};

Place place_of(std::int64_t now, std::int64_t at) {
  const bool daily = now - at >= kMonth;
  return {daily, floor_div(at, daily ? kRecent : kHour)};
}

}  // namespace

ThinningClock system_thinning_clock() {
  return {[] { return platform::SystemClock().unix_seconds(); },
          [](std::chrono::seconds period) { std::this_thread::sleep_for(period); }};
}

void thinning_loop(std::weak_ptr<database::Database> database, const ThinningClock& clock) {
  while (true) {
    {
      const std::shared_ptr<database::Database> held = database.lock();
      if (!held) return;
      if (auto thinned = store::thin(*held, clock.now()); !thinned.ok()) report(thinned.error());
    }
    clock.sleep(kThinningPeriod);
  }
}

void start_thinning(std::weak_ptr<database::Database> database) {
  try {
    std::thread([database = std::move(database)] {
      thinning_loop(database, system_thinning_clock());
    }).detach();
  } catch (const std::system_error& failure) {
    report(error::Error::io(failure.what()));
  }
}

}  // namespace kimbet::history

namespace kimbet::history::store {

using database::Connection;

Result<std::int64_t> thin(database::Database& database, std::int64_t now) {
  const std::int64_t month_ago = now - kMonth;
  // Paths not recorded for a month; whether their files are gone is asked without the lock.
  std::vector<std::string> stale =
      KIMBET_TRY(database.with([&](Connection& connection) -> Result<std::vector<std::string>> {
        auto statement = KIMBET_TRY(connection.prepare(
            "SELECT path FROM history_versions GROUP BY path HAVING max(at) < ?1", month_ago));
        std::vector<std::string> paths;
        while (KIMBET_TRY(statement.step())) paths.push_back(KIMBET_TRY(statement.text(0)));
        return paths;
      }));
  std::erase_if(stale, [](const std::string& path) { return !gone(path); });

  return database.with([&](Connection& connection) {
    return connection.transaction([&]() -> Result<std::int64_t> {
      std::int64_t deleted = 0;
      for (const auto& path : stale) {
        // The lock was free during the file checks: a path recorded meanwhile is no longer
        // stale and keeps its history.
        KIMBET_TRY(
            connection.run("DELETE FROM history_versions WHERE path=?1 AND "
                           "(SELECT max(at) FROM history_versions WHERE path=?1) < ?2",
                           path, month_ago));
        deleted += connection.changes();
      }

      std::vector<Row> rows;
      {
        auto statement = KIMBET_TRY(connection.prepare(
            "SELECT id,path,at,name IS NOT NULL FROM history_versions ORDER BY path,at,id"));
        while (KIMBET_TRY(statement.step())) {
          rows.push_back({KIMBET_TRY(statement.integer(0)), KIMBET_TRY(statement.text(1)),
                          KIMBET_TRY(statement.integer(2)), KIMBET_TRY(statement.integer(3)) != 0});
        }
      }
      // A version older than a day goes when the next version of its path falls into the
      // same bucket of the same band (so the last of each bucket stays), unless it is named.
      for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        const Row& row = rows[i];
        const Row& next = rows[i + 1];
        if (row.named || now - row.at < kRecent || now - next.at < kRecent) continue;
        if (next.path != row.path || place_of(now, next.at) != place_of(now, row.at)) continue;
        KIMBET_TRY(connection.run("DELETE FROM history_versions WHERE id=?1", row.id));
        deleted += connection.changes();
      }
      KIMBET_TRY(drop_orphans(connection));
      return deleted;
    });
  });
}

}  // namespace kimbet::history::store
