// The `orvek` program: start-up (modules, frame, command line), the message loop, and
// scripted runs (`orvek --script FILE`, grammar in docs/scripting.md).
#pragma once

#include <string>
#include <vector>

#include "platform/win/win.h"

namespace appkrn {

// orvek [--ini PATH] [--script FILE] [document command line]
int RunProgram(int argc, char** argv);

// Hands a document command line to the type whose registered open command it matches
// (its switches before "%1"), else opens a file named alone by its type's filter.
// False when no type takes it.
bool OpenFromCommandLine(const std::vector<std::string>& args);
// A command line as the log may show it: the login part after the file name masked.
std::string CommandLineForLog(const std::vector<std::string>& args);

// Runs an automation script against the running kernel; 0 when every line passed,
// else 1 with the failing line's number and text in `failure`.
int RunScript(const std::string& path, std::string& failure);
int RunScriptText(const std::string& text, const std::string& folder, std::string& failure);

}  // namespace appkrn
