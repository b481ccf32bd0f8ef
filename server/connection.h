// One client connection: reads a line at a time (at most the protocol's
// 1024 octets), answers it through its Session, and closes a client that
// stays silent, or stops reading, for longer than the idle time.
#pragma once

#define ASIO_STANDALONE
#include <asio.hpp>

#include "server/session.h"

#include <memory>
#include <string>

namespace lexd {

class Server;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(asio::ip::tcp::socket socket, Server& server, Catalog& catalog, EngineSet& engines);
    ~Connection();

    void Start();
    // Sends text and closes, for a client turned away.
    static void Refuse(asio::ip::tcp::socket socket, const std::string& text);

private:
    void ReadLine();
    void Send(std::string text, bool closeAfter);
    void ArmTimer();
    void Close();

    asio::ip::tcp::socket m_socket;
    asio::streambuf m_input;
    asio::steady_timer m_timer;
    Server& m_server;
    Session m_session;
    std::string m_output;
};

}  // namespace lexd
