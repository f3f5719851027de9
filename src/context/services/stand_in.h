#pragma once

// How the stand-ins of the services say that start-up has not wired them: the first call of a
// member in the process logs a warning naming it; later calls log nothing. Every stand-in is
// defined here in the context layer (stand_in.cpp), beside its interface: it needs nothing of
// the folder that owns the work.

#include <atomic>
#include <memory>
#include <string_view>
#include <typeinfo>

namespace halvolauncher::services_detail {

void not_wired(std::atomic<bool>& logged, std::string_view member);

}  // namespace halvolauncher::services_detail

// One flag per member, named after it.
#define HALVO_NOT_WIRED(member)                                  \
  do {                                                           \
    static std::atomic<bool> logged{false};                      \
    ::halvolauncher::services_detail::not_wired(logged, member); \
  } while (false)

// The interface's factory of its stand-in and is_unwired, in namespace halvolauncher.
#define HALVO_STAND_IN(Interface, StandIn, factory)                            \
  std::shared_ptr<Interface> factory() { return std::make_shared<StandIn>(); } \
  bool is_unwired(const Interface& service) { return typeid(service) == typeid(StandIn); }
