/*
 * Gives each desktop program a lasting app id and keeps its catalog row up to date. The
 * desktop_apps table ties the program's key to its id, apart from the catalog, so the same key
 * gets the same id even after its catalog row is lost.
 */
#include "DesktopApps.h"

#include <sqlite3.h>

#include "common/SqliteDb.h"
#include "ZelvoState.h"

namespace ZelvoState {

using ZelvoCommon::SqliteStatement;

std::optional<std::uint32_t> World::DesktopAppId(std::string_view key, std::string_view name) {
  if (db_->Exec("CREATE TABLE IF NOT EXISTS desktop_apps (key TEXT PRIMARY KEY, app_id INTEGER UNIQUE NOT NULL)") !=
      SQLITE_OK)
    return std::nullopt;
  std::optional<std::uint32_t> id;
  SqliteStatement known = db_->Prepare("SELECT app_id FROM desktop_apps WHERE key = ?1");
  if (!known) return std::nullopt;
  known.Bind(1, key);
  if (known.Step() == SQLITE_ROW) id = static_cast<std::uint32_t>(known.Int(0));
  if (!id) {
    SqliteStatement last = db_->Prepare("SELECT MAX(app_id) FROM desktop_apps");
    std::int64_t next = kFirstDesktopAppId;
    // MAX over an empty table yields one NULL row, so the first program gets 0xD0000000 and the
    // next 0xD0000001.
    if (last && last.Step() == SQLITE_ROW && !last.IsNull(0)) next = last.Int(0) + 1;
    if (next > kLastDesktopAppId) return std::nullopt;
    SqliteStatement add = db_->Prepare("INSERT INTO desktop_apps (key, app_id) VALUES (?1, ?2)");
    if (!add || !add.Bind(1, key).Bind(2, next).Run()) return std::nullopt;
    id = static_cast<std::uint32_t>(next);
  }
  // The catalog row may be gone (a reseeded world) while the id stays the program's.
  std::optional<AppInfo> app = App(*id);
  if (!app || app->name != name || !app->installed) {
    // Starts from the existing row, so fields not set here keep their values.
    AppInfo entry = app.value_or(AppInfo{});
    entry.id = *id;
    entry.name = std::string(name);
    entry.category = "Desktop";
    entry.installed = true;
    if (!PutApp(entry)) return std::nullopt;
  }
  return id;
}

}  // namespace ZelvoState
