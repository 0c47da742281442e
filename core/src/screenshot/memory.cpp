/*
 * Plays the screenshot host without a desktop: calls are answered from fixed settings and leave
 * their traces in a record that can be copied out. A method that needs both locks takes them one
 * after the other, never together. save notes its name before it can fail, while register_shortcut
 * notes only what it accepted, so the two lists read differently after a refusal.
 */
#include "screenshot/memory.h"

#include <algorithm>
#include <system_error>

#include "filesystem/write.h"

namespace kimbet::screenshot::memory {
namespace {

// One name inside a folder: not empty, not "." or "..", no separator and no NUL.
bool plain_file_name(std::string_view name) {
  // The explicit length 2 keeps the NUL in the search set; a plain literal would end before it. A
  // name such as "/a.png" must not pass, because appending an absolute path with the / operator
  // drops the folder.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

Memory::Memory(Settings settings) : settings_(std::move(settings)) {}

Record Memory::record() const {
  return record_.with([](const Record& record) { return record; });
}

Permission Memory::permission() {
  return settings_.with([](const Settings& settings) { return settings.permission; });
}

Result<Captured> Memory::capture() {
  {
    auto record = record_.lock();
    ++record->captures;
  }
  return settings_.with([](const Settings& settings) {
    Captured out{{}, settings.windows};
    if (settings.frame) out.frames.push_back(*settings.frame);
    return out;
  });
}

Status Memory::prepare(std::span<const Monitor>, std::uint64_t generation) {
  auto record = record_.lock();
  record->prepared.push_back(generation);
  return {};
}

void Memory::reveal(std::size_t monitor) {
  auto record = record_.lock();
  record->reveals.push_back(monitor);
}

void Memory::hide(bool return_focus) {
  auto record = record_.lock();
  record->hides.push_back(return_focus);
}

Status Memory::copy(std::string_view png) {
  auto record = record_.lock();
  record->copied = std::string(png);
  return {};
}

Result<std::optional<std::filesystem::path>> Memory::save(std::string_view png,
                                                          std::string_view name) {
  {
    auto record = record_.lock();
    record->saves.emplace_back(name);
  }
  const auto folder = KIMBET_TRY(
      settings_.with([](const Settings& settings) -> Result<std::optional<std::filesystem::path>> {
        // Tested before the folder, so a full disk fails the save even where no folder is set and
        // it would otherwise count as cancelled.
        if (settings.full) return error::Error::io("No space left on device");
        return settings.folder;
      }));
  if (!folder) return std::nullopt;
  if (!plain_file_name(name)) return error::Error::io("not a file name: " + std::string(name));
  std::error_code failure;
  // A folder that already exists sets no error, so repeated saves pass.
  std::filesystem::create_directories(*folder, failure);
  if (failure) return error::Error::from_io_error(failure);
  const std::filesystem::path path = *folder / std::string(name);
  // The bytes go to the file as they are, replaced through a temporary file.
  KIMBET_TRY(filesystem::atomic_write(path, png, false));
  return path;
}

void Memory::deliver(std::string_view window) {
  auto record = record_.lock();
  record->delivered.emplace_back(window);
}

Status Memory::register_shortcut(std::string_view accelerator) {
  // A refusal returns from here, before the record is locked. An accelerator that is already
  // registered is not refused unless taken lists it.
  KIMBET_TRY(settings_.with([&](const Settings& settings) -> Status {
    if (!settings.shortcuts) return error::Error::invalid("no global shortcuts here");
    if (std::find(settings.taken.begin(), settings.taken.end(), accelerator) !=
        settings.taken.end())
      return error::Error::invalid(std::string(accelerator) + " is taken");
    return {};
  }));
  auto record = record_.lock();
  record->registered.emplace_back(accelerator);
  return {};
}

void Memory::unregister_shortcut(std::string_view accelerator) {
  auto record = record_.lock();
  // After two registrations of the same accelerator, a single call leaves none.
  std::erase(record->registered, accelerator);
}

}  // namespace kimbet::screenshot::memory
