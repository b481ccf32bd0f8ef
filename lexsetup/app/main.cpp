// lexsetup: installs the dictionary packages placed beside it into the host
// application. The wizard window runs on top of the install engine; until it
// is built in, the program starts and ends without touching anything.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
