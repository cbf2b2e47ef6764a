#include "platform/windows/start_up.h"

int main(int argc, char** argv) { return linepattern::run_program(argc, argv); }
