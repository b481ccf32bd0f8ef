// What the tools read from standard input: whether it is a terminal, its
// lines as they are, and Ctrl-C, which stops the reading instead of the
// program.
#pragma once

#include <cstdio>
#include <string>

namespace lexstore::tools {

bool StdinIsTerminal();

// Makes standard input, when it is not a terminal, give the bytes that come:
// in the Windows C library's text mode a Ctrl-Z byte (0x1A) would end it
// and carriage returns before line ends would go. Elsewhere it does so
// already.
void TakeStdinAsBytes();

// The next line of file without its line end (\n, or \r\n), every byte
// kept, NUL bytes too. False at the end of the input (or on an error, or
// an interrupt) when no byte of a line was read.
bool ReadInputLine(std::FILE* file, std::string* line);

// From now on Ctrl-C (SIGINT; on Windows the console's Ctrl-C and
// Ctrl-Break) only makes Interrupted() true, and interrupts a read that is
// waiting for input.
void CatchInterrupts();
bool Interrupted();

}  // namespace lexstore::tools
