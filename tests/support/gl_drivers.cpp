/*
 * Lists the loaded shared objects whose names end in "_dri.so", then pins each one in memory.
 */
#include "support/gl_drivers.h"

#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <link.h>

namespace halvotest {

void keep_gl_drivers_loaded() {
  std::vector<std::string> drivers;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
        if (name.ends_with("_dri.so"))
          static_cast<std::vector<std::string>*>(out)->emplace_back(name);
        return 0;
      },
      &drivers);
  // RTLD_NOLOAD opens nothing that is not already mapped; RTLD_NODELETE holds without keeping the
  // handle.
  for (const auto& d : drivers) ::dlopen(d.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace halvotest
