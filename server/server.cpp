/*
 * Runs the DICT server on one asio io_context per worker thread. The first worker's context also
 * owns the acceptor and the SIGINT/SIGTERM handler. Accept deals each new socket to the next
 * worker in turn and creates the Connection on that worker's thread, so a session only uses its
 * own worker's EngineSet. Listen must succeed before Run; Stop drops the work guards and stops
 * every context, which makes Run return.
 */
#include "server/server.h"

#include "server/connection.h"

#include <cstdio>

namespace lexd {

// The first worker's loop also runs the acceptor and the signal handler.
Server::Server(Catalog& catalog, const Settings& settings)
    : m_catalog(catalog), m_settings(settings), m_acceptor(m_workers.emplace_back(std::make_unique<Worker>())->context),
      m_signals(m_workers.front()->context, SIGINT, SIGTERM) {
    // A thread count of 0 still gives one worker.
    for (unsigned i = 1; i < std::max(1u, settings.threads); ++i) m_workers.push_back(std::make_unique<Worker>());
    for (auto& worker : m_workers) {
        worker->engines = std::make_unique<EngineSet>(catalog.databases);
        // Without a guard, a context with no pending work would return from run() at once.
        m_guards.push_back(asio::make_work_guard(worker->context));
    }
    m_catalog.maxAnswerOctets = settings.maxAnswerOctets;
    m_catalog.maxMatches = settings.maxMatches;
}

Server::~Server() { Stop(); }

bool Server::Listen(std::string* error) {
    asio::error_code failed;
    const asio::ip::address address = asio::ip::make_address(m_settings.address, failed);
    if (failed) {
        *error = "not an address: " + m_settings.address;
        return false;
    }
    const asio::ip::tcp::endpoint endpoint(address, m_settings.port);
    // Each step runs only if the one before it left failed clear, so the message below describes
    // the first step that failed.
    if (!m_acceptor.open(endpoint.protocol(), failed) &&
        !m_acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), failed) &&
        !m_acceptor.bind(endpoint, failed) && !m_acceptor.listen(asio::socket_base::max_listen_connections, failed)) {
        return true;
    }
    *error = m_settings.address + ":" + std::to_string(m_settings.port) + ": " + failed.message();
    return false;
}

uint16_t Server::Port() const {
    asio::error_code ignored;
    return m_acceptor.local_endpoint(ignored).port();
}

bool Server::Admit() {
    // Counts first, then checks, which is atomic, so two threads cannot both take the last place.
    // With a limit of 2, a third client raises the count to 3, which is over the limit, and it is
    // taken back.
    if (++m_active > m_settings.maxConnections) {
        --m_active;
        return false;
    }
    return true;
}

void Server::Accept() {
    Worker& worker = *m_workers[m_next];
    // Round robin: with 3 workers, sockets go to workers 0, 1, 2, 0, ...
    m_next = (m_next + 1) % m_workers.size();
    m_acceptor.async_accept(worker.context, [this, &worker](const asio::error_code& error, asio::ip::tcp::socket socket) {
        // An aborted accept means the acceptor was cancelled or closed, so the chain ends without
        // accepting again.
        if (error == asio::error::operation_aborted) return;
        if (!error) {
            // Refused clients count as connections too.
            ++m_catalog.connections;
            if (Admit()) {
                // The connection lives on the worker whose loop owns its
                // socket, and only that thread touches its engine handles.
                asio::post(worker.context, [this, &worker, client = std::move(socket)]() mutable {
                    std::make_shared<Connection>(std::move(client), *this, m_catalog, *worker.engines)->Start();
                });
            } else {
                Connection::Refuse(std::move(socket), "420 server temporarily unavailable\r\n");
            }
        }
        // Accepting resumes after success, refusal and any error other than an abort.
        Accept();
    });
}

void Server::Run() {
    m_signals.async_wait([this](const asio::error_code& error, int) {
        if (!error) Stop();
    });
    Accept();
    std::vector<std::thread> threads;
    // Workers 1 and up get their own threads; the calling thread runs worker 0, which also holds
    // the acceptor and signals.
    for (size_t i = 1; i < m_workers.size(); ++i) threads.emplace_back([this, i] { m_workers[i]->context.run(); });
    m_workers.front()->context.run();
    for (std::thread& thread : threads) thread.join();
}

void Server::Stop() {
    // Dropping the guards and stopping every context makes each run() return, so Run can join its
    // threads. The destructor calls this too.
    m_guards.clear();
    for (auto& worker : m_workers) worker->context.stop();
}

}  // namespace lexd
