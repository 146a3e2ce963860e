#pragma once
// Typed events over the notification centre. Every event of the system is a
// struct with named fields and its wire name `kName` (the notification name
// the shell and stored tests know); it is posted and observed only through
// post() and observe() below, so no caller spells a name or reads a payload
// by position or key.
//
// An event with fields writes them into the notification in
// `void encode(platform::Notification&) const` and reads them back in
// `static E decode(const platform::Notification&)`; decode never throws and
// gives a field its empty value when the notification lacks it or holds
// something else (a notification posted by older code, a test). An event
// without fields defines neither.
//
// Delivery is the centre's: synchronous, on the posting (main) thread, in
// registration order. stopObserving(owner) ends every observation of the
// owner, also during a delivery. Main thread only.

#include <concepts>
#include <functional>
#include <utility>

#include "platform/NotificationCenter.h"

namespace quizdeck::events {

template <class E>
concept Event = std::default_initializable<E> && requires {
  { E::kName } -> std::convertible_to<const char*>;
};

// Delivers `event` to every observer of its type.
template <Event E>
void post(platform::NotificationCenter& center, const E& event) {
  platform::Notification note{E::kName, nullptr, nullptr};
  if constexpr (requires { event.encode(note); }) event.encode(note);
  center.post(note.name, std::move(note.object), std::move(note.userInfo));
}

// Calls `handler` with each event of type E posted from now on, until
// stopObserving(center, owner).
template <Event E>
void observe(platform::NotificationCenter& center, const void* owner, std::function<void(const E&)> handler) {
  center.addObserver(owner, E::kName, [handler = std::move(handler)](const platform::Notification& note) {
    if constexpr (requires { E::decode(note); }) {
      handler(E::decode(note));
    } else {
      handler(E{});
    }
  });
}

// How many observations of E there are; for tests and diagnostics.
template <Event E>
std::size_t observerCount(const platform::NotificationCenter& center) {
  return center.observerCount(E::kName);
}

inline void stopObserving(platform::NotificationCenter& center, const void* owner) { center.removeObserver(owner); }

}  // namespace quizdeck::events
