// SPDX-License-Identifier: MIT
// linepattern.exe: the command line as Windows keeps it, in UTF-16 (wmain,
// linked with -municode), made UTF-8 for the program, so that no name goes
// through the ANSI code page; and a console of its own (a double-click)
// held open after a failure until a key is pressed.
#include <cwchar>
#include <string>
#include <vector>

#include "platform/hosted/run_program.h"
#include "platform/windows/console_hold.h"
#include "util/windows/wide_text.h"

int wmain(int argc, wchar_t** wide) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(linepattern::utf8_of(wide[i], std::wcslen(wide[i])));
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    linepattern::ProgramSettings settings;
    settings.exit = linepattern::exit_holding_console;
    const int status = linepattern::run_program(argc, argv.data(), settings);
    linepattern::hold_console_after(status);
    return status;
}
