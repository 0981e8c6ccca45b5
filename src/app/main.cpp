#include "shell/ui/mrv.h"

int main(int argc, char **argv) { return RunProgram(argc, argv); }
