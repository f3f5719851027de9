// Stands in for a newly downloaded launcher: appends its arguments as one line to the file
// named by HALVO_UPDATE_STUB_OUT and exits.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* out = std::getenv("HALVO_UPDATE_STUB_OUT");
  if (!out) return 2;
  std::FILE* f = std::fopen(out, "a");
  if (!f) return 3;
  for (int i = 1; i < argc; ++i) std::fprintf(f, i > 1 ? " %s" : "%s", argv[i]);
  std::fprintf(f, "\n");
  std::fclose(f);
  return 0;
}
