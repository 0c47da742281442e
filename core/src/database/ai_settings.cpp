// The AI assistant's settings row and the model catalogue row.

#include "database/database.h"

namespace kimbet::database {

// The row is read under the connection lock, but its JSON is parsed only after `with` has
// answered, so the lock is not held for the parsing. A missing row gives a default `Stored`; a row
// that is there but does not parse fails the call instead of passing for defaults.
Result<ai::config::Stored> Database::ai_settings() {
  const auto text = KIMBET_TRY(with([](Connection& connection) -> Result<std::optional<std::string>> {
    auto statement = KIMBET_TRY(connection.prepare("SELECT value FROM ai_settings WHERE id=1"));
    if (!KIMBET_TRY(statement.step())) return std::optional<std::string>();
    return std::optional<std::string>(KIMBET_TRY(statement.text(0)));
  }));
  if (!text) return ai::config::Stored();
  return ai::config::Stored::from_saved(KIMBET_TRY(ai::config::Saved::deserialize(*text)));
}

Status Database::set_ai_settings(const ai::config::Stored& settings) {
  const std::string text = settings.to_json();
  return with([&](Connection& connection) {
    return connection.run("INSERT INTO ai_settings VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET value=excluded.value",
                          text);
  });
}

// A missing row gives an empty `Catalog`. The text may be NULL, since `set_ai_catalog_checked` can
// insert the row before a text was stored; `checked` must hold an integer, or the read fails.
Result<Database::Catalog> Database::ai_catalog() {
  return with([](Connection& connection) -> Result<Catalog> {
    auto statement = KIMBET_TRY(connection.prepare("SELECT value, checked FROM ai_catalog WHERE id=1"));
    if (!KIMBET_TRY(statement.step())) return Catalog();
    return Catalog{KIMBET_TRY(statement.optional_text(0)), KIMBET_TRY(statement.integer(1))};
  });
}

// Touches the text alone: on an existing row, `checked` keeps its value, as the text does in
// `set_ai_catalog_checked`.
Status Database::set_ai_catalog(std::string_view text) {
  return with([&](Connection& connection) {
    return connection.run(
        "INSERT INTO ai_catalog(id, value) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET value=excluded.value", text);
  });
}

Status Database::set_ai_catalog_checked(std::int64_t checked) {
  return with([&](Connection& connection) {
    return connection.run(
        "INSERT INTO ai_catalog(id, checked) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET checked=excluded.checked",
        checked);
  });
}

}  // namespace kimbet::database
