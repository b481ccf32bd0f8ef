#include "server/connection.h"

#include "server/response_text.h"
#include "server/server.h"

#include <istream>

namespace lexd {

Connection::Connection(asio::ip::tcp::socket socket, Server& server, Catalog& catalog, EngineSet& engines)
    : m_socket(std::move(socket)),
      m_input(kMaxLineOctets),
      m_timer(m_socket.get_executor()),
      m_server(server),
      m_session(catalog, engines) {}

Connection::~Connection() { m_server.Leave(); }

void Connection::Start() { Send(m_session.Greeting(), false); }

void Connection::Refuse(asio::ip::tcp::socket socket, const std::string& text) {
    // The client is not waited for: what the socket's buffer takes is sent.
    asio::error_code ignored;
    socket.non_blocking(true, ignored);
    socket.write_some(asio::buffer(text), ignored);
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

void Connection::ArmTimer() {
    m_timer.expires_after(std::chrono::seconds(m_server.IdleSeconds()));
    m_timer.async_wait([self = shared_from_this()](const asio::error_code& error) {
        if (error) return;  // a cancelled wait: the client moved on
        // A silent or stalled client is cut off at once: what it did not
        // read is dropped rather than kept in the system's buffers.
        asio::error_code ignored;
        self->m_socket.set_option(asio::socket_base::linger(true, 0), ignored);
        self->Close();
    });
}

void Connection::Close() {
    asio::error_code ignored;
    m_timer.cancel();
    m_socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
}

void Connection::ReadLine() {
    ArmTimer();
    asio::async_read_until(m_socket, m_input, '\n',
                           [self = shared_from_this()](const asio::error_code& error, size_t length) {
        if (error == asio::error::not_found) {
            // 1024 octets without a line's end: the line is over the limit.
            self->Send("500 line too long\r\n", true);
            return;
        }
        if (error) {
            self->Close();
            return;
        }
        std::string line(length, '\0');
        std::istream(&self->m_input).read(line.data(), static_cast<std::streamsize>(length));
        line.pop_back();  // the LF
        bool close = false;
        std::string answer = self->m_session.Answer(line, &close);
        self->Send(std::move(answer), close);
    });
}

void Connection::Send(std::string text, bool closeAfter) {
    m_output = std::move(text);
    // A client that does not read its answer within the idle time is closed.
    ArmTimer();
    asio::async_write(m_socket, asio::buffer(m_output),
                      [self = shared_from_this(), closeAfter](const asio::error_code& error, size_t) {
        if (error || closeAfter) {
            self->Close();
            return;
        }
        self->ReadLine();
    });
}

}  // namespace lexd
