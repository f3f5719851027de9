// A stand-in game for the session tests. Prints what it was started with to standard output
// (and one line to standard error), optionally writes a save file, sleeps and exits:
//   TEST_GAME_SLEEP_MS   how long to run (default 0)
//   TEST_GAME_EXIT       exit status (default 0)
//   TEST_GAME_SAVE_FILE  a file to write TEST_GAME_SAVE_TEXT into before exiting
//   TEST_GAME_UNTIL_FILE run until this file exists (after the sleep), so that a test decides
//                        when the game ends
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("arg=%s\n", argv[i]);
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd)) std::printf("cwd=%s\n", cwd);
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "HALVO_", 6) == 0 || std::strncmp(*e, "FOO=", 4) == 0 ||
        std::strncmp(*e, "LAUNCH_", 7) == 0)
      std::printf("env %s\n", *e);
  std::fflush(stdout);
  std::fprintf(stderr, "stderr line\n");
  if (const char* file = std::getenv("TEST_GAME_SAVE_FILE")) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const char* text = std::getenv("TEST_GAME_SAVE_TEXT");
    out << (text ? text : "");
  }
  if (const char* ms = std::getenv("TEST_GAME_SLEEP_MS"))
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
  if (const char* until = std::getenv("TEST_GAME_UNTIL_FILE"))
    while (::access(until, F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const char* code = std::getenv("TEST_GAME_EXIT");
  return code ? std::atoi(code) : 0;
}
