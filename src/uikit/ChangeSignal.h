#pragma once
// The one "changed" signal of a screen or container model: a list of
// handlers called, in connection order, each time the model's visible state
// changed, so that the shell can redraw. A handler may connect or disconnect
// handlers, or destroy the model, while it runs; a handler disconnected during
// an emission is not called afterwards. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quizdeck {

class ChangeSignal final {
 public:
  using Connection = std::uint64_t;

  ChangeSignal() = default;
  ChangeSignal(const ChangeSignal&) = delete;
  ChangeSignal& operator=(const ChangeSignal&) = delete;

  // Returns the id to disconnect with; ids are never 0.
  Connection connect(std::function<void()> handler);
  void disconnect(Connection connection);
  void emit() const;
  std::size_t size() const { return handlers_.size(); }

 private:
  struct Entry {
    Connection id;
    std::shared_ptr<std::function<void()>> handler;
    std::shared_ptr<bool> alive;
  };
  std::vector<Entry> handlers_;
  Connection next_ = 1;
};

}  // namespace quizdeck
