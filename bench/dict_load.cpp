// dict_load: a load generator for DICT servers on 127.0.0.1. Clients, each
// on its own connection and thread, send one command after another for a
// fixed time; it prints the queries per second and the 99th-percentile
// latency, and the resident memory of the server's processes.
// Usage: dict_load PORT CLIENTS SECONDS SERVER_PID COMMAND...
// (each client goes through the commands in turn, starting at its own).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Opens a blocking TCP connection to the loopback port, or returns -1 if connect fails. The
// 10-second receive timeout makes a silent server end the client's recv with an error rather than
// hang it. TCP_NODELAY sends each short command at once instead of holding it back.
int Connect(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout {10, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(socket);
        return -1;
    }
    return socket;
}

// Reads until the answer's last status line: one that starts with a code
// other than 1xx at the start of a line and outside a text body.
bool ReadAnswer(int socket, std::string& pending) {
    // pending carries bytes across calls. Whatever follows the final status line is kept for the
    // next answer, and start marks where unparsed lines begin.
    char chunk[65536];
    bool inText = false;
    size_t start = 0;
    for (;;) {
        size_t end;
        // Only whole CRLF-ended lines are parsed. A partial line waits in pending for the next
        // recv.
        while ((end = pending.find("\r\n", start)) != std::string::npos) {
            const std::string line = pending.substr(start, end - start);
            start = end + 2;
            if (inText) {
                if (line == ".") inText = false;
                continue;
            }
            // Trace of "150 2 found", "151 x", "text", ".", "250 ok": 150 is skipped; 151 opens a
            // text body, so "text" is skipped until "."; 250 ends the answer. Lines that don't
            // begin with a digit 1 to 5 are skipped.
            if (line.size() >= 3 && line[0] >= '1' && line[0] <= '5') {
                const int code = std::atoi(line.substr(0, 3).c_str());
                if (code == 110 || code == 111 || code == 112 || code == 113 || code == 114 || code == 151 ||
                    code == 152) {
                    inText = true;
                } else if (code >= 200) {
                    // Drops everything up to and including the final status line, keeping any
                    // later bytes.
                    pending.erase(0, start);
                    return true;
                }
            }
        }
        // Drops the parsed lines before reading more, so start restarts at 0 and pending never
        // holds consumed lines.
        pending.erase(0, start);
        start = 0;
        const ssize_t got = recv(socket, chunk, sizeof chunk, 0);
        // A closed connection, an error or the 10-second timeout all report failure.
        if (got <= 0) return false;
        pending.append(chunk, static_cast<size_t>(got));
    }
}

// Adds the VmRSS figures, in kilobytes, of pid and of each process whose PPid is pid.
// Grandchildren are not counted. Non-numeric /proc names parse to 0 and are skipped, and a process
// that has exited yields no lines.
long ResidentKilobytes(long pid) {
    long total = 0;
    // The server and its children (a forking server serves from them).
    std::vector<long> pids = {pid};
    if (DIR* proc = opendir("/proc")) {
        while (dirent* item = readdir(proc)) {
            const long other = std::atol(item->d_name);
            if (other <= 0 || other == pid) continue;
            std::ifstream status("/proc/" + std::to_string(other) + "/status");
            std::string key;
            long value = 0;
            while (status >> key) {
                if (key == "PPid:" && status >> value && value == pid) pids.push_back(other);
            }
        }
        closedir(proc);
    }
    for (long each : pids) {
        std::ifstream status("/proc/" + std::to_string(each) + "/status");
        std::string key;
        while (status >> key) {
            long value = 0;
            if (key == "VmRSS:" && status >> value) total += value;
        }
    }
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: dict_load PORT CLIENTS SECONDS SERVER_PID COMMAND...\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int clients = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    const long pid = std::atol(argv[4]);
    const std::vector<std::string> commands(argv + 5, argv + argc);
    std::atomic<bool> failed {false};
    std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
    // The deadline is fixed before any thread starts, so connecting and the greeting count against
    // the run's time.
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client) {
        threads.emplace_back([&, client] {
            const int socket = Connect(port);
            std::string pending;
            // The first answer comes unprompted on connecting and is read before any command is
            // sent.
            if (socket < 0 || !ReadAnswer(socket, pending)) {
                failed = true;
                return;
            }
            // Each client starts at its own index: with 3 commands, client 4 starts at
            // commands[1]. Each thread writes only its own latencies vector, so no lock is needed;
            // failed is atomic.
            for (size_t next = static_cast<size_t>(client); Clock::now() < end; ++next) {
                const std::string line = commands[next % commands.size()] + "\r\n";
                const auto sent = Clock::now();
                if (send(socket, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()) ||
                    !ReadAnswer(socket, pending)) {
                    failed = true;
                    break;
                }
                latencies[static_cast<size_t>(client)].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            }
            close(socket);
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::vector<double> all;
    for (const auto& each : latencies) all.insert(all.end(), each.begin(), each.end());
    std::sort(all.begin(), all.end());
    // The index is size*99/100, capped at the last sample: 250 samples give index 247. With no
    // samples p99 is 0.
    const double p99 = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
    // qps divides the completed requests by the requested seconds, not the time the run actually
    // took.
    std::printf("qps %.0f p99_ms %.2f rss_kb %ld%s\n", static_cast<double>(all.size()) / seconds, p99,
                ResidentKilobytes(pid), failed ? " (some clients failed)" : "");
    return failed ? 1 : 0;
}
