#include "platform/Reachability.h"

#include <vector>

namespace quizdeck::platform {

Reachability::ObserverId Reachability::addObserver(Observer observer) {
  const ObserverId id = nextId_++;
  observers_.emplace(id, std::make_shared<Observer>(std::move(observer)));
  return id;
}

void Reachability::removeObserver(ObserverId id) { observers_.erase(id); }

void Reachability::notifyObservers(bool reachable) {
  // Observers may add or remove observers while being called: walk a copy of
  // the ids and skip those removed meanwhile.
  std::vector<ObserverId> ids;
  ids.reserve(observers_.size());
  for (const auto& entry : observers_) ids.push_back(entry.first);
  for (ObserverId id : ids) {
    auto it = observers_.find(id);
    if (it == observers_.end()) continue;
    std::shared_ptr<Observer> observer = it->second;
    if (*observer) (*observer)(reachable);
  }
}

}  // namespace quizdeck::platform
