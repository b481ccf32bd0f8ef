/*
 * Resolves a host name to one IPv4 address with getaddrinfo, asking only for AF_INET and giving
 * the first result in host byte order; a null name or a failed lookup returns false.
 */
#include "platform/platform.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace lexstore::platform {

bool ResolveHostName(const char* name, uint32_t* address) {
    addrinfo hints {};
    hints.ai_family = AF_INET;
    addrinfo* results = nullptr;
    if (name == nullptr || getaddrinfo(name, nullptr, &hints, &results) != 0 || results == nullptr) return false;
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(results->ai_addr);
    *address = ntohl(ipv4->sin_addr.s_addr);
    freeaddrinfo(results);
    return true;
}

}  // namespace lexstore::platform
