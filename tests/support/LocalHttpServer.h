/*
 * Serves canned answers from a thread of its own, which the constructor starts and the destructor
 * joins. Tests register answers and read the counts from their own thread, so both maps are
 * guarded by one mutex. A path without an answer gets a 404 and is counted as well.
 */
#pragma once
// A small HTTP/1.0 server on the loopback interface for download tests: fixed answers by path,
// one connection at a time, and a count of the requests per path.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

class LocalHttpServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
    };

    LocalHttpServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free one; getsockname then tells which, for url().
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, when the socket is already listening: a client may connect as soon as the
        // constructor returns.
        thread_ = std::thread([this] { serve(); });
    }
    ~LocalHttpServer() {
        // The order matters: the thread uses the socket until it is joined, so the socket is
        // closed afterwards.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    void set(const std::string& path, Answer a) {
        std::lock_guard<std::mutex> l(mu_);
        answers_[path] = std::move(a);
    }
    int requests(const std::string& path) const {
        std::lock_guard<std::mutex> l(mu_);
        // A lookup with find works on a const map and adds no entry for a path nobody asked for.
        auto it = counts_.find(path);
        return it == counts_.end() ? 0 : it->second;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms limit brings the loop back to check stop_ even when no client comes.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string req;
            char buf[1024];
            // A request may arrive in pieces, so it reads on until the blank line that ends the
            // headers.
            while (req.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, static_cast<size_t>(n));
            }
            // For "GET /a.png HTTP/1.0" the spaces are at 3 and 10, so the path is the 6
            // characters from 4. Without two spaces the path is empty.
            const size_t a = req.find(' ');
            const size_t b = a == std::string::npos ? a : req.find(' ', a + 1);
            const std::string path = b == std::string::npos ? "" : req.substr(a + 1, b - a - 1);
            Answer ans{404, ""};
            {
                // The answer is copied under the lock and sent without it, so a slow client
                // doesn't hold up set() or requests(). Counting comes before sending, so a client
                // that has its answer is already counted.
                std::lock_guard<std::mutex> l(mu_);
                ++counts_[path];
                if (auto it = answers_.find(path); it != answers_.end()) ans = it->second;
            }
            const std::string head =
                "HTTP/1.0 " + std::to_string(ans.status) + (ans.status == 200 ? " OK" : " Not Found") +
                "\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(ans.body.size()) +
                "\r\nConnection: close\r\n\r\n";
            const std::string out = head + ans.body;
            size_t off = 0;
            while (off < out.size()) {
                // send may take just a part, so the loop goes on from the offset. MSG_NOSIGNAL
                // turns a client that hung up into an error return instead of a SIGPIPE that would
                // end the test process.
                const ssize_t n = ::send(c, out.data() + off, out.size() - off, MSG_NOSIGNAL);
                if (n <= 0) break;
                off += static_cast<size_t>(n);
            }
            ::close(c);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    // Mutable so that the const requests() can lock it.
    mutable std::mutex mu_;
    std::map<std::string, Answer> answers_;
    std::map<std::string, int> counts_;
    std::thread thread_;
};
