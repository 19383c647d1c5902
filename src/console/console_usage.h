#pragma once

// The console program's options and usage, for the answers every program
// gives before anything else (core/information_options.h): --version and
// --help describe it, --check runs the setup check (check_command.h).

#include "core/information_options.h"

// The console program as --version, --help and a refused option name it.
extern const ProgramInformation kConsoleProgram;
