#include "platform/common/run_program.h"

int main(int argc, char** argv) { return linepattern::run_program(argc, argv); }
