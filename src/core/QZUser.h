#pragma once
// QZUser: the signed-in user's details as the user information service
// reports them.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/OAKEntity.h"

namespace quizdeck {

class QZUser final : public OAKEntity {
 public:
  QZUser() = default;
  // A record filled from the service's user object. Anything but an object
  // gives an empty record (logged).
  static QZUser fromJson(const nlohmann::json& dictionary);

  const char* className() const override { return "QZUser"; }
  // "loginname" sets `login`, "name" sets `realName`.
  void setValue(const nlohmann::json& value, const std::string& key) override;

  std::optional<std::string> oid;
  std::optional<std::string> login;
  std::optional<std::string> realName;
  std::optional<std::string> department;
  std::optional<std::string> email;
  std::optional<std::string> mobile;
  std::optional<std::string> photo;  // path on the photo server
  std::optional<std::string> account;
  std::optional<std::string> organization;
  std::optional<std::string> company;
  std::optional<std::string> station;

 protected:
  const PropertyTable& properties() const override;
};

}  // namespace quizdeck
