#include "users/user_db_recovery.h"

#include <system_error>

#include "core/board.h"
#include "core/run_control.h"
#include "platform/file_system.h"

namespace users {

namespace {

std::function<void()>& StepHook() {
  static std::function<void()> hook;
  return hook;
}

int ErrorNumber(const std::error_code& error) {
  return platform::BoardErrorFromErrno(error.value());
}

void RemoveIfPresent(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  if (error) throw core::BoardError(ErrorNumber(error));
}

// Makes `backup` a second name of `live` (a copy where links are not possible).
void BackUp(const std::filesystem::path& live, const std::filesystem::path& backup) {
  RemoveIfPresent(backup);
  UserDbStep();
  std::error_code error;
  if (!std::filesystem::exists(live, error)) return;
  std::filesystem::create_hard_link(live, backup, error);
  if (error) {
    error.clear();
    std::filesystem::copy_file(live, backup, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (error) throw core::BoardError(ErrorNumber(error));
  }
  UserDbStep();
}

void Replace(const std::filesystem::path& replacement, const std::filesystem::path& target) {
  if (int error = platform::ReplaceFile(replacement, target); error != 0) {
    throw core::BoardError(error);
  }
  UserDbStep();
}

}  // namespace

std::filesystem::path UserDbPath(core::Board& board, std::string_view name) {
  auto path = board.os.files.Resolve(name);
  if (!path) throw core::BoardError(64);
  return *path;
}

void RecoverUserDatabase(core::Board& board) {
  const auto user_new = UserDbPath(board, kUserNewName);
  const auto index_new = UserDbPath(board, kIndexNewName);
  std::error_code error;
  if (std::filesystem::exists(user_new, error)) {
    if (std::filesystem::exists(index_new, error)) {
      const auto index_log = UserDbPath(board, kIndexLogName);
      BackUp(index_log, UserDbPath(board, kIndexBakName));
      Replace(index_new, index_log);
    }
    const auto user_log = UserDbPath(board, kUserLogName);
    BackUp(user_log, UserDbPath(board, kUserBakName));
    Replace(user_new, user_log);
  } else {
    RemoveIfPresent(index_new);
  }
  RemoveIfPresent(UserDbPath(board, kUserTmpName));
}

void SetUserDbStepHook(std::function<void()> hook) { StepHook() = std::move(hook); }

void UserDbStep() {
  if (StepHook()) StepHook()();
}

}  // namespace users
