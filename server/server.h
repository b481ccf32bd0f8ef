// The network side of lexd: one event loop per worker thread, each with its
// own engine handles; the acceptor deals connections out in turn, so a
// connection and its handles stay on one thread for its whole life.
#pragma once

#define ASIO_STANDALONE
#include <asio.hpp>

#include "server/engine_set.h"
#include "server/session.h"
#include "server/settings.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lexd {

class Server {
public:
    Server(Catalog& catalog, const Settings& settings);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the listening socket; false with error set.
    bool Listen(std::string* error);
    // The port bound (the one chosen when the settings asked for port 0).
    uint16_t Port() const;
    // Serves until Stop, or SIGINT or SIGTERM.
    void Run();
    void Stop();

    // For the connections: whether one more may be served, and its end.
    bool Admit();
    void Leave() { --m_active; }
    unsigned IdleSeconds() const { return m_settings.idleSeconds; }

private:
    struct Worker {
        asio::io_context context {1};
        std::unique_ptr<EngineSet> engines;
    };

    void Accept();

    Catalog& m_catalog;
    Settings m_settings;
    std::atomic<size_t> m_active {0};  // outlives the workers, whose connections count down
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> m_guards;
    asio::ip::tcp::acceptor m_acceptor;
    asio::signal_set m_signals;
    size_t m_next = 0;
};

}  // namespace lexd
