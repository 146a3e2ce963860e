/*
 * Builds a QZUser record from the user information service's JSON. fromJson starts from an empty
 * record and hands the object to the OAKEntity initialiser. setValue maps two service keys onto
 * fields with different names and passes every other key to OAKEntity. properties() gives the base
 * the eleven text fields by name.
 */
#include "core/QZUser.h"

namespace quizdeck {

QZUser QZUser::fromJson(const nlohmann::json& dictionary) {
  QZUser user;
  user.initWithDictionary(dictionary);
  return user;
}

void QZUser::setValue(const nlohmann::json& value, const std::string& key) {
  if (key == "loginname") {
    login = textFrom(value, key);
  } else if (key == "name") {
    realName = textFrom(value, key);
  } else {
    OAKEntity::setValue(value, key);
  }
}

// The table is built once, on the first call, and shared by every QZUser. It names fields as this
// class spells them ("login", "realName"), not as the service's keys.
const OAKEntity::PropertyTable& QZUser::properties() const {
  static const PropertyTable table = {
      textProperty("oid", &QZUser::oid),
      textProperty("login", &QZUser::login),
      textProperty("realName", &QZUser::realName),
      textProperty("department", &QZUser::department),
      textProperty("email", &QZUser::email),
      textProperty("mobile", &QZUser::mobile),
      textProperty("photo", &QZUser::photo),
      textProperty("account", &QZUser::account),
      textProperty("organization", &QZUser::organization),
      textProperty("company", &QZUser::company),
      textProperty("station", &QZUser::station),
  };
  return table;
}

}  // namespace quizdeck
