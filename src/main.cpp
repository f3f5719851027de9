#include "app/launcher.h"

int main(int argc, char** argv) { return halvolauncher::main::run(argc, argv); }
