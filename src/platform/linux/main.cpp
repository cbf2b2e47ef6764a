// SPDX-License-Identifier: MIT
#include "platform/hosted/run_program.h"

// Hands the command line on unchanged; run_program's result becomes the exit status.
int main(int argc, char** argv) { return linepattern::run_program(argc, argv); }
