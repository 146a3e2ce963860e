#pragma once
// Lets a callback that may run after its owner is gone find that out.
//
// An object that hands callbacks to something asynchronous (a request
// queue, the main loop, a web engine, an alert) keeps a LifeGuard member.
// Callbacks capture a Token and check alive() before touching the owner;
// the guard ends when the owner is destroyed, or earlier with end(). Tokens
// are checked on the thread that ends the guard (the main thread), so no
// callback can see the owner half-destroyed.

#include <memory>
#include <utility>

namespace quizdeck::support {

class LifeGuard final {
 public:
  class Token final {
   public:
    Token() = default;
    // true while the guard that made this token lives and has not ended.
    bool alive() const {
      const auto flag = flag_.lock();
      return flag && *flag;
    }

   private:
    friend class LifeGuard;
    explicit Token(std::weak_ptr<bool> flag) : flag_(std::move(flag)) {}
    std::weak_ptr<bool> flag_;
  };

  LifeGuard() = default;
  ~LifeGuard() { end(); }
  LifeGuard(const LifeGuard&) = delete;
  LifeGuard& operator=(const LifeGuard&) = delete;

  Token token() const { return Token(flag_); }
  // Every token reads dead from now on (also before the owner is destroyed).
  void end() { *flag_ = false; }
  // `fn` wrapped so that it runs only while the guard lives; the result of a
  // wrapped call is dropped.
  template <class Fn>
  auto guard(Fn fn) const {
    return [token = token(), fn = std::move(fn)](auto&&... args) {
      if (token.alive()) fn(std::forward<decltype(args)>(args)...);
    };
  }

 private:
  std::shared_ptr<bool> flag_ = std::make_shared<bool>(true);
};

}  // namespace quizdeck::support
