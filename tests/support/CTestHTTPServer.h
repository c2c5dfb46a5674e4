#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests of the URL session and its
// users: it answers each path with the reply set for it (404 otherwise),
// records every request, and can leave a path's requests without any answer
// (a stalled server). One thread serves; stalled connections stay open until
// the server stops.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CTestHTTPServer {
public:
    struct Reply {
        int status = 200;
        std::string contentType = "application/xml";
        std::string body;
        // Read the request, then never answer.
        bool stall = false;
    };
    struct Request {
        std::string method;
        std::string path;
        // Field names in lower case.
        std::map<std::string, std::string> headers;
        std::string body;
    };

    CTestHTTPServer();
    ~CTestHTTPServer();
    CTestHTTPServer(const CTestHTTPServer&) = delete;
    CTestHTTPServer& operator=(const CTestHTTPServer&) = delete;

    // "http://127.0.0.1:<port>", without a trailing slash.
    std::string BaseURL() const;
    void SetReply(const std::string& path, Reply reply);
    std::vector<Request> Requests() const;
    size_t RequestCount() const;

private:
    void Serve();
    void Handle(int fd);

    int mListenFD = -1;
    int mWakeFD = -1;
    int mPort = 0;
    mutable std::mutex mMutex;
    std::map<std::string, Reply> mReplies;
    std::vector<Request> mRequests;
    std::vector<int> mStalled;
    std::thread mThread;
};
