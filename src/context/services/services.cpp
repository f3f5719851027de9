/*
 * Lists the services that start-up has not replaced, by asking each interface's own is_unwired
 * overload; an empty list means that all are wired.
 */
#include "context/services/services.h"

namespace halvolauncher {

std::vector<std::string_view> unwired(const Services& services) {
  std::vector<std::string_view> names;
  // Generic, so the pointer's static type picks the overload. Null is tested first, since the
  // dereference needs an object.
  auto check = [&](const auto& service, std::string_view name) {
    if (!service || is_unwired(*service)) names.push_back(name);
  };
  // The result keeps this order: with only store and games unwired it is "store", "games". A new
  // Services member needs its own line here to be reported.
  check(services.library, "library");
  check(services.achievements, "achievements");
  check(services.library_folders, "library_folders");
  check(services.pictures, "pictures");
  check(services.store, "store");
  check(services.inventory, "inventory");
  check(services.account, "account");
  check(services.presence, "presence");
  check(services.friends, "friends");
  check(services.inbox, "inbox");
  check(services.bridge, "bridge");
  check(services.joins, "joins");
  check(services.games, "games");
  return names;
}

}  // namespace halvolauncher
