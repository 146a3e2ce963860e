#include "uikit/ChangeSignal.h"

namespace quizdeck {

ChangeSignal::Connection ChangeSignal::connect(std::function<void()> handler) {
  const Connection id = next_++;
  handlers_.push_back({id, std::make_shared<std::function<void()>>(std::move(handler)),
                       std::make_shared<bool>(true)});
  return id;
}

void ChangeSignal::disconnect(Connection connection) {
  std::erase_if(handlers_, [&](const Entry& e) {
    if (e.id != connection) return false;
    *e.alive = false;
    return true;
  });
}

void ChangeSignal::emit() const {
  // A snapshot: the signal (and its model) may be gone once a handler returns.
  const std::vector<Entry> targets = handlers_;
  for (const auto& e : targets)
    if (*e.alive && *e.handler) (*e.handler)();
}

}  // namespace quizdeck
