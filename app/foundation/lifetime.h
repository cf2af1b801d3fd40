#pragma once

// The life of an owner as the asynchronous work it started sees it. Work that holds a reference
// to the owner, or to a part that goes with the owner, across a wait takes a watch before the
// wait and, after each wait, touches none of it once the watch reads gone:
//
//   const LifeWatch life = life_.watch();
//   co_await something();
//   if (!life) co_return;
//
// The owner keeps its Lifetime as its last member, so that it ends before any other member goes;
// a destructor whose first steps wake such work (a cancel, a gate opened) calls end() first.
// A watch keeps the flag it reads, never the owner. Everything runs on one thread.

#include <memory>
#include <stdexcept>
#include <utility>

namespace vusk {

// The failure of work that was still waiting to start when its owner went.
class OwnerGoneError : public std::runtime_error {
 public:
  OwnerGoneError() : std::runtime_error("its owner has gone") {}
};

class LifeWatch {
 public:
  // Watches nothing: reads gone.
  LifeWatch() = default;
  bool alive() const noexcept { return flag_ && *flag_; }
  explicit operator bool() const noexcept { return alive(); }

 private:
  friend class Lifetime;
  explicit LifeWatch(std::shared_ptr<const bool> flag) : flag_(std::move(flag)) {}
  std::shared_ptr<const bool> flag_;
};

class Lifetime {
 public:
  Lifetime() = default;
  ~Lifetime() { end(); }
  Lifetime(const Lifetime&) = delete;
  Lifetime& operator=(const Lifetime&) = delete;

  // From here on every watch reads gone (also before the owner itself goes).
  void end() noexcept { *flag_ = false; }
  bool ended() const noexcept { return !*flag_; }
  LifeWatch watch() const { return LifeWatch(flag_); }

 private:
  std::shared_ptr<bool> flag_ = std::make_shared<bool>(true);
};

}  // namespace vusk
