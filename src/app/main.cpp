#include "shell/ui/MainWindow.h"

int main(int argc, char **argv) { return RunProgram(argc, argv); }
