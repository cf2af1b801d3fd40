#include <map>
#include <mutex>

#include "platform/credential_store.h"

namespace vusk::platform {

struct MemoryCredentialStore::State {
  std::mutex mutex;
  std::map<std::string, std::string> values;
  std::map<std::string, std::pair<int, int>> readFailures;   // key -> (times, code)
  std::map<std::string, std::pair<int, int>> writeFailures;  // key -> (times, code)
  std::map<std::string, std::pair<int, int>> removeFailures;  // key -> (times, code)
};

std::shared_ptr<MemoryCredentialStore::State> MemoryCredentialStore::makeState() {
  return std::make_shared<State>();
}

namespace {
bool takeFailure(std::map<std::string, std::pair<int, int>>& m, const std::string& key, int& code) {
  auto it = m.find(key);
  if (it == m.end() || it->second.first <= 0) return false;
  --it->second.first;
  code = it->second.second;
  return true;
}
}  // namespace

std::optional<std::string> MemoryCredentialStore::read(const std::string& key,
                                                       CredentialResult* error) {
  std::lock_guard lock(state_->mutex);
  int code = 0;
  if (takeFailure(state_->readFailures, key, code)) {
    if (error) *error = {false, code, "credential read failed"};
    return std::nullopt;
  }
  if (error) *error = {};
  auto it = state_->values.find(key);
  if (it == state_->values.end()) return std::nullopt;
  return it->second;
}

CredentialResult MemoryCredentialStore::write(const std::string& key, const std::string& value) {
  std::lock_guard lock(state_->mutex);
  int code = 0;
  if (takeFailure(state_->writeFailures, key, code))
    return {false, code, "credential write failed"};
  state_->values[key] = value;
  return {};
}

CredentialResult MemoryCredentialStore::remove(const std::string& key) {
  std::lock_guard lock(state_->mutex);
  int code = 0;
  if (takeFailure(state_->removeFailures, key, code))
    return {false, code, "credential delete failed"};
  state_->values.erase(key);
  return {};
}

void MemoryCredentialStore::failReads(const std::string& key, int times, int code) {
  std::lock_guard lock(state_->mutex);
  state_->readFailures[key] = {times, code};
}

void MemoryCredentialStore::failWrites(const std::string& key, int times, int code) {
  std::lock_guard lock(state_->mutex);
  state_->writeFailures[key] = {times, code};
}

void MemoryCredentialStore::failRemoves(const std::string& key, int times, int code) {
  std::lock_guard lock(state_->mutex);
  state_->removeFailures[key] = {times, code};
}

}  // namespace vusk::platform
