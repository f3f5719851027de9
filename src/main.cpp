#include "app/launcher.h"
#include "platform/memory.h"

int main(int argc, char** argv) {
  halvolauncher::platform::memory::tune_for_large_buffers();
  return halvolauncher::main::run(argc, argv);
}
