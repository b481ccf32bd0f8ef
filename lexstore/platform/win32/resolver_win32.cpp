#include "platform/platform.h"

#include <winsock2.h>

#include <cstring>

namespace lexstore::platform {
namespace {

// Windows Sockets 1.1; when the library offers another version (but not
// 1.0), that one is asked for instead.
bool StartSockets() {
    WSADATA data {};
    const WORD wanted = MAKEWORD(1, 1);
    if (WSAStartup(wanted, &data) == 0) return true;
    const WORD offered = data.wVersion;
    if (offered == MAKEWORD(1, 0) || offered == 0) return false;
    return WSAStartup(offered, &data) == 0;
}

}  // namespace

bool ResolveHostName(const char* name, uint32_t* address) {
    if (name == nullptr || !StartSockets()) return false;
    const hostent* host = gethostbyname(name);
    const bool found = host != nullptr && host->h_addrtype == AF_INET && host->h_addr_list != nullptr &&
                       host->h_addr_list[0] != nullptr;
    if (found) {
        u_long value = 0;
        memcpy(&value, host->h_addr_list[0], sizeof value);
        *address = ntohl(value);
    }
    WSACleanup();
    return found;
}

}  // namespace lexstore::platform
