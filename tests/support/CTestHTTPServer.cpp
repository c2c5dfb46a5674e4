/*
 * Runs a loopback HTTP server whose single thread polls the listening socket and an eventfd, and
 * handles one connection at a time from accept to reply. Each connection carries one request,
 * which is parsed, logged and matched by exact path against the replies set by the test. The reply
 * table and the request log are shared with the test's threads under one mutex. The destructor
 * signals the eventfd, joins the thread and only then closes the descriptors it was using.
 */
#include "tests/support/CTestHTTPServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr size_t kLargestRequest = 1 << 20;

void SendAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a client that
        // has hung up into an error return; without it SIGPIPE could end the whole test process.
        const ssize_t sent = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += static_cast<size_t>(sent);
    }
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

const char* Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

CTestHTTPServer::CTestHTTPServer()
{
    mListenFD = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so servers in parallel tests do not collide;
    // getsockname below reads back the one chosen.
    address.sin_port = 0;
    const int one = 1;
    setsockopt(mListenFD, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (bind(mListenFD, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(mListenFD, 16) != 0)
        abort();
    socklen_t length = sizeof(address);
    getsockname(mListenFD, reinterpret_cast<sockaddr*>(&address), &length);
    mPort = ntohs(address.sin_port);
    mWakeFD = eventfd(0, EFD_CLOEXEC);
    // Started last, because Serve reads both descriptors as soon as it runs.
    mThread = std::thread([this] { Serve(); });
}

CTestHTTPServer::~CTestHTTPServer()
{
    const uint64_t one = 1;
    if (write(mWakeFD, &one, sizeof(one)) < 0) {
        // The thread also ends when the listening socket goes.
    }
    mThread.join();
    // The thread has been joined, so the list can be read without the mutex.
    for (const int fd : mStalled)
        close(fd);
    close(mListenFD);
    close(mWakeFD);
}

std::string CTestHTTPServer::BaseURL() const
{
    return "http://127.0.0.1:" + std::to_string(mPort);
}

void CTestHTTPServer::SetReply(const std::string& path, Reply reply)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mReplies[path] = std::move(reply);
}

std::vector<CTestHTTPServer::Request> CTestHTTPServer::Requests() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests;
}

size_t CTestHTTPServer::RequestCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRequests.size();
}

void CTestHTTPServer::Serve()
{
    for (;;) {
        pollfd fds[2] = {{mListenFD, POLLIN, 0}, {mWakeFD, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        // Checked before the listening socket, so a stop request wins over a connection that is
        // waiting.
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents == 0)
            continue;
        const int fd = accept4(mListenFD, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            Handle(fd);
    }
}

void CTestHTTPServer::Handle(int fd)
{
    std::string data;
    size_t headerEnd = std::string::npos;
    char buffer[4096];
    // The head, then as much body as Content-Length says.
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos && data.size() < kLargestRequest) {
        const ssize_t count = recv(fd, buffer, sizeof(buffer), 0);
        if (count <= 0) {
            close(fd);
            return;
        }
        data.append(buffer, static_cast<size_t>(count));
    }
    // Still unset only when the head reached kLargestRequest without a blank line; the connection
    // is dropped and not recorded.
    if (headerEnd == std::string::npos) {
        close(fd);
        return;
    }
    Request request;
    const std::string head = data.substr(0, headerEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t space = first.find(' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 6 - 3 - 1 = 2 characters
    // from 4: "/a".
    const size_t secondSpace = first.find(' ', space + 1);
    request.method = first.substr(0, space);
    request.path = first.substr(space + 1, secondSpace - space - 1);
    while (lineEnd != std::string::npos) {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        // The head was cut before its blank line, so its last field has no line end and runs to
        // the end of the string.
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        // A field that appears twice keeps its last value.
        request.headers[Lower(line.substr(0, colon))] = value;
    }
    size_t length = 0;
    if (const auto found = request.headers.find("content-length"); found != request.headers.end())
        length = std::min<size_t>(std::strtoul(found->second.c_str(), nullptr, 10), kLargestRequest);
    // The reads for the head may already have brought in some or all of the body.
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < length) {
        const ssize_t count = recv(fd, buffer, sizeof(buffer), 0);
        if (count <= 0)
            break;
        request.body.append(buffer, static_cast<size_t>(count));
    }
    Reply reply;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Logged before any answer is sent, so a client that has its reply can rely on the request
        // being in Requests().
        mRequests.push_back(request);
        const auto found = mReplies.find(request.path);
        if (found != mReplies.end()) {
            reply = found->second;
        } else {
            reply.status = 404;
            reply.contentType = "text/plain";
            reply.body = "not found";
        }
        if (reply.stall) {
            // The descriptor now belongs to mStalled and is closed by the destructor, not here.
            mStalled.push_back(fd);
            return;
        }
    }
    // Sent after the mutex is released, so a slow client does not block SetReply or Requests.
    SendAll(fd, "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) +
                    "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " +
                    std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body);
    close(fd);
}
