/*
 * Answers a test's HTTP requests from a table of routes and keeps every complete request head as
 * evidence. A test fills the table with Add and gives the address from Url to its client; Serve
 * accepts the connection on the server's own thread, and Handle reads the head, copies the
 * matching Route and plays it out. The table and the recorded heads are shared by both threads
 * under one mutex, while the stop flag is atomic and is polled without it. The destructor needs
 * Serve to return, so no wait in the loops is unbounded.
 */
#pragma once

// A small HTTP/1.0 server on 127.0.0.1 for the network tests: each path answers with a
// fixed response, or misbehaves the way failing servers do. It runs on its own thread and
// serves one connection at a time, which is all the readers under test need.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumivane::testing_support {

// The network code runs Qt event loops on its threads; they need an application object.
inline void EnsureCoreApplication()
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // need static storage.
    static int argc = 1;
    static char name[] = "lumivane-tests-net";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// Tests fill this by position, as in {Behaviour, status, type, headers, body}, so the order of the
// fields matters.
struct Route {
    enum class Behaviour { Answer, Stall, Reset, StallMidBody };
    Behaviour Mode = Behaviour::Answer;
    int Status = 200;
    std::string ContentType = "application/xml";
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
};

class LocalHttpServer {
public:
    LocalHttpServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port; getsockname below reads back which one, so
        // servers can exist side by side.
        address.sin_port = 0;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, when the port is known and the socket listens; a client that connects
        // before the first accept waits in the backlog.
        m_thread = std::thread([this] { Serve(); });
    }
    ~LocalHttpServer()
    {
        // The flag goes first, then the join, and only then the close, so that Serve never polls a
        // closed descriptor.
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    void Add(const std::string& path, Route route)
    {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(route);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // The request heads received so far, in order.
    std::vector<std::string> Requests() const
    {
        // Returns a copy, so a test can walk the heads while the server appends more.
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    int Port() const { return m_port; }

private:
    void Serve()
    {
        while (!m_stop) {
            // The 20 ms limit is what lets the loop notice m_stop when no client comes.
            pollfd waiting{m_listener, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0)
                continue;
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection < 0)
                continue;
            Handle(connection);
            ::close(connection);
        }
    }

    void Handle(int connection)
    {
        std::string head;
        char buffer[4096];
        // A head may arrive in pieces. A client that closes or sends nothing for 2 s is dropped
        // without being recorded.
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 2000) <= 0)
                return;
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t space = head.find(' ');
        // The text between the first two spaces: in "GET /feed HTTP/1.1" they are at 3 and 9,
        // which gives 5 characters from 4, "/feed".
        const std::string path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
        Route route;
        {
            std::lock_guard lock(m_mutex);
            // Recorded before the answer and for unknown paths too, so a test can wait for a
            // request that will stall.
            m_requests.push_back(head);
            const auto found = m_routes.find(path);
            if (found == m_routes.end()) {
                route.Status = 404;
                route.Body = "not found";
            } else {
                route = found->second;
            }
        }
        if (route.Mode == Route::Behaviour::Reset) {
            // Lingering for zero seconds turns the close in Serve into a connection reset instead
            // of an orderly end.
            linger abort{1, 0};
            ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            return;
        }
        if (route.Mode == Route::Behaviour::Stall) {
            StallUntilStopped(connection);
            return;
        }
        std::string response = "HTTP/1.0 " + std::to_string(route.Status) + " X\r\nContent-Type: " + route.ContentType
                               + "\r\nContent-Length: " + std::to_string(route.Body.size()) + "\r\n";
        for (const auto& [name, value] : route.Headers)
            response += name + ": " + value + "\r\n";
        response += "Connection: close\r\n\r\n";
        if (route.Mode == Route::Behaviour::StallMidBody) {
            // Content-Length above still promises the whole body, so the client keeps waiting for
            // the other half.
            response += route.Body.substr(0, route.Body.size() / 2);
            Send(connection, response);
            StallUntilStopped(connection);
            return;
        }
        response += route.Body;
        Send(connection, response);
    }

    static void Send(int connection, const std::string& data)
    {
        std::size_t sent = 0;
        while (sent < data.size()) {
            // MSG_NOSIGNAL makes a vanished client an error return instead of a SIGPIPE that would
            // end the test process.
            const ssize_t n = ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }

    // Holds the connection open without a byte until the client goes or the server stops.
    void StallUntilStopped(int connection)
    {
        char buffer[256];
        while (!m_stop) {
            pollfd readable{connection, POLLIN, 0};
            if (::poll(&readable, 1, 20) > 0 && ::recv(connection, buffer, sizeof buffer, 0) <= 0)
                return;
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::map<std::string, Route> m_routes;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

}  // namespace lumivane::testing_support
