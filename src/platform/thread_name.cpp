/*
 * Cuts the name first, because pthread_setname_np rejects names over 15 bytes plus NUL.
 */
#include "platform/thread_name.h"

#include <string>

#include <pthread.h>

namespace halvolauncher::platform {

void set_current_thread_name(std::string_view name) {
  const std::string text(name.substr(0, 15));
  pthread_setname_np(pthread_self(), text.c_str());
}

}  // namespace halvolauncher::platform
