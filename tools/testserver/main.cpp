// orlune-testserver: serves the embedded front-end on 127.0.0.1 and relays page calls to the real
// command dispatcher, so that a browser can run the page against the native commands.
//
//   GET/HEAD <path>   answered by the asset lookup (routes fall back to the entry page)
//   POST /invoke      body: one page message "<id>\n<kind>\n<name JSON>\n<body>"; answer: the
//                     reply envelope as the desktop host makes it (reply_envelope.hpp), with small
//                     limits so that the page's tests fetch and assemble real replies in pieces
//   GET /__reply/<token>  the text of a large success, once
//
// The port is chosen by the system and printed on standard output as "http://127.0.0.1:<port>/".
// The server stops when standard input reaches its end (the parent went away) or on SIGINT/SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "app/dispatcher.hpp"
#include "assets/asset_table.hpp"
#include "host/core/reply_envelope.hpp"
#include "host/core/reply_store.hpp"
#include "http.hpp"

namespace {

using namespace orlune::testserver;

constexpr int kMaxConnections = 64;
constexpr int kSocketTimeoutSeconds = 60;
// Much smaller than the desktop host's limits, so that most replies of the tests are large.
constexpr orlune::host::ReplyLimits kLimits{1024, 2048};

orlune::host::ReplyStore g_replies;

int g_wake[2] = {-1, -1};
std::atomic<int> g_active{0};

void wake() {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_wake[1], &c, 1);
}

extern "C" void on_signal(int) { wake(); }

bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Runs one page call and sends the reply envelope, the value as the command wrote it.
void answer_invoke(int fd, std::string body) {
    auto call = parse_page_call(body);
    std::string().swap(body);
    if (!call) {
        send_all(fd, response(400, "Bad Request", "text/plain; charset=utf-8", "malformed page message"));
        return;
    }
    orlune::Payload payload = call->bytes ? orlune::Payload::bytes(std::move(call->body))
                                          : orlune::Payload::json(std::move(call->body));
    orlune::Reply reply = orlune::run_command(call->command, std::move(payload));
    const orlune::host::PreparedReply ready =
        orlune::host::prepare_reply(static_cast<std::uint64_t>(call->id), std::move(reply), g_replies, kLimits);
    send_all(fd, response(200, "OK", "application/json", ready.envelope));
}

std::string answer(const RequestHead& head, const std::string& /*body*/) {
    const std::string_view path = target_path(head.target);
    if (head.method == "POST") return response(404, "Not Found", "text/plain", "not found");
    if (head.method != "GET" && head.method != "HEAD") return response(405, "Method Not Allowed", "text/plain", "");
    if (path.starts_with(orlune::host::kReplyPathPrefix)) {
        auto text = head.method == "GET" ? g_replies.take_path(path) : std::nullopt;
        if (!text) return response(404, "Not Found", "text/plain", "not found", head.method == "HEAD");
        return response(200, "OK", "application/json; charset=utf-8", *text);
    }
    auto served = orlune::assets::serve(path);
    if (!served) return response(404, "Not Found", "text/plain", "not found", head.method == "HEAD");
    return response(200, "OK", served->content_type, served->body, head.method == "HEAD");
}

void handle(int fd) {
    timeval tv{kSocketTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

    std::string data;
    std::size_t head_end = std::string::npos;
    char buf[64 * 1024];
    while (head_end == std::string::npos) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data.append(buf, static_cast<std::size_t>(n));
        head_end = data.find("\r\n\r\n");
        if (head_end == std::string::npos && data.size() > kMaxHeaderBytes) {
            send_all(fd, response(431, "Request Header Fields Too Large", "text/plain", ""));
            return;
        }
    }
    auto head = parse_head(std::string_view(data).substr(0, head_end));
    if (!head) {
        send_all(fd, response(400, "Bad Request", "text/plain", ""));
        return;
    }
    std::string body = data.substr(head_end + 4);
    while (body.size() < head->content_length) {
        ssize_t n = ::recv(fd, buf, std::min(sizeof buf, head->content_length - body.size()), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        body.append(buf, static_cast<std::size_t>(n));
    }
    body.resize(head->content_length);
    if (head->method == "POST" && target_path(head->target) == "/invoke") {
        answer_invoke(fd, std::move(body));
        return;
    }
    send_all(fd, answer(*head, body));
}

}  // namespace

int main() {
    if (::pipe(g_wake) != 0) {
        std::perror("pipe");
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        std::perror("socket");
        return 1;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::perror("bind");
        return 1;
    }
    std::printf("http://127.0.0.1:%u/\n", static_cast<unsigned>(ntohs(addr.sin_port)));
    std::fflush(stdout);

    // The parent closing our standard input ends the server.
    std::thread([] {
        char c[256];
        while (true) {
            ssize_t n = ::read(STDIN_FILENO, c, sizeof c);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
        wake();
    }).detach();

    while (true) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        if (g_active.load() >= kMaxConnections) {
            send_all(fd, response(503, "Service Unavailable", "text/plain", "busy"));
            ::close(fd);
            continue;
        }
        ++g_active;
        std::thread([fd] {
            handle(fd);
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
            --g_active;
        }).detach();
    }
    ::close(listener);
    // Let calls in progress finish their answers, briefly.
    for (int i = 0; i < 50 && g_active.load() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::fflush(stdout);
    std::_Exit(0);
}
