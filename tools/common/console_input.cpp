#include "common/console_input.h"

#include <atomic>

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace lexstore::tools {
namespace {

std::atomic<bool> g_interrupted {false};

#ifdef _WIN32
BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    g_interrupted = true;
    return TRUE;
}
#else
void OnInterrupt(int) { g_interrupted = true; }
#endif

}  // namespace

bool StdinIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(fileno(stdin)) != 0;
#endif
}

void TakeStdinAsBytes() {
#ifdef _WIN32
    if (!StdinIsTerminal()) _setmode(_fileno(stdin), _O_BINARY);
#endif
}

bool ReadInputLine(std::FILE* file, std::string* line) {
    line->clear();
    int c = 0;
    bool any = false;
    while ((c = std::getc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        *line += static_cast<char>(c);
    }
#ifdef _WIN32
    // Ctrl-C ends a console read at once, but its handler runs on a thread
    // of its own: give it a moment, so that the caller sees the interrupt
    // rather than an end of input.
    if (c == EOF && !g_interrupted && StdinIsTerminal()) Sleep(100);
#endif
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return any;
}

void CatchInterrupts() {
#ifdef _WIN32
    SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
#else
    // Without SA_RESTART, so that a read waiting for input returns.
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
#endif
}

bool Interrupted() { return g_interrupted; }

}  // namespace lexstore::tools
