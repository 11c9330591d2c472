/*
 * Runs a redis-server as a child process and talks to it through hiredis. The constructor makes
 * the folder and settles the port, then start() forks, execs and polls with command() until the
 * server reports the child's own process id. pid_ is the state they share: above zero it names a
 * child not yet reaped, and stop() or an early exit seen by start() sets it back to -1, which lets
 * start() run again on the same port.
 */
#include "RedisProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace lobbytest {

std::string RedisProcess::binary() {
    const char* path = std::getenv("PATH");
    std::string dirs = std::string(path ? path : "") + ":/usr/bin:/usr/sbin";
    // An empty entry, as in "/a::/b" or from an unset PATH, is skipped by colon > at. After the
    // last entry `at` is size + 1, which ends the loop.
    for (size_t at = 0; at <= dirs.size();) {
        const size_t colon = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, colon - at) + "/redis-server";
        if (colon > at && access(candidate.c_str(), X_OK) == 0) return candidate;
        at = colon + 1;
    }
    return {};
}

RedisProcess::RedisProcess() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dw-redis-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    // A free port: the system picks one for a socket that then lets it go. Another test may take
    // it before Redis does: then another one.
    for (int tries = 0;; ++tries) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // sin_port is still 0 here, which asks the system to choose; getsockname then tells what
        // it chose.
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        close(fd);
        try {
            start();
            return;
        } catch (const std::runtime_error&) {
            // Five starts in all, tries 0 to 4, each after a fresh pick of port; the last failure
            // reaches the test.
            if (tries == 4) throw;
        }
    }
}

RedisProcess::~RedisProcess() {
    // Waits for the exit, so the server no longer writes its log when the folder goes.
    stop(SIGTERM);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void RedisProcess::start() {
    if (pid_ > 0) return;
    const std::string bin = binary();
    if (bin.empty()) throw std::runtime_error("redis-server is not installed");
    // With --daemonize no the server stays the forked child, so pid_ can be signalled, reaped and
    // compared with process_id.
    std::vector<std::string> args = {bin,
                                     "--bind",
                                     "127.0.0.1",
                                     "--port",
                                     std::to_string(port_),
                                     "--save",
                                     "",
                                     "--appendonly",
                                     "no",
                                     "--dir",
                                     dir_,
                                     "--daemonize",
                                     "no",
                                     "--loglevel",
                                     "warning",
                                     "--logfile",
                                     dir_ + "/redis.log"};
    pid_ = fork();
    if (pid_ == 0) {
        // Its output goes to its own log, not to the test's.
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (auto& x : args)
            argv.push_back(x.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails; the parent's waitpid below then sees the exit and throws.
        _exit(127);
    }
    // Up once it answers, and it is this one that answers (not another test's on the same port).
    const std::string self = "process_id:" + std::to_string(pid_) + "\r";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("redis-server could not start on port " + std::to_string(port_));
        }
        const auto info = command({"INFO", "server"});
        if (info && !info->empty() && info->front().find(self) != std::string::npos) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Also sets pid_ to -1, without which the constructor's next start() would return at once as
    // if the server were up.
    stop(SIGKILL);
    throw std::runtime_error("redis-server did not start on port " + std::to_string(port_));
}

void RedisProcess::signal(int sig) const {
    // kill() with -1 would go to every process the test may signal, hence the check.
    if (pid_ > 0) kill(pid_, sig);
}

void RedisProcess::stop(int sig) {
    if (pid_ <= 0) return;
    kill(pid_, sig);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::optional<std::vector<std::string>> RedisProcess::command(const std::vector<std::string>& args) {
    // Bounds the connecting and, through redisSetTimeout, the wait for a reply: a server paused by
    // SIGSTOP makes the command fail instead of hanging the test.
    const timeval tv{2, 0};
    redisContext* c = redisConnectWithTimeout("127.0.0.1", port_, tv);
    if (!c || c->err) {
        if (c) redisFree(c);
        return std::nullopt;
    }
    redisSetTimeout(c, tv);
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const std::string& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(
        redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lens.data()));
    std::optional<std::vector<std::string>> out;
    // A nil reply gives an empty list, so it can be told from a failure, which gives nullopt.
    if (r && r->type != REDIS_REPLY_ERROR) {
        out.emplace();
        const auto text = [](const redisReply* e) {
            if (e->type == REDIS_REPLY_INTEGER) return std::to_string(e->integer);
            return e->str ? std::string(e->str, e->len) : std::string();
        };
        if (r->type == REDIS_REPLY_ARRAY)
            for (size_t i = 0; i < r->elements; ++i)
                out->push_back(text(r->element[i]));
        else if (r->type != REDIS_REPLY_NIL)
            out->push_back(text(r));
    }
    if (r) freeReplyObject(r);
    redisFree(c);
    return out;
}

}  // namespace lobbytest
