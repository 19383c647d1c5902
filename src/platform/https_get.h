#pragma once

// One HTTPS GET at a time, for the cover-art lookup (https_get_posix.cpp on
// libcurl, https_get_win.cpp on WinHTTP). Only https:// is fetched, no
// redirect is followed, and the server's certificate is verified against
// the system's trusted ones, plus one more CA when a PEM file is named. A
// stop from another thread ends a request at once.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

struct HttpsReply {
    enum class Outcome {
        answered,  // `status` and `body` hold the server's answer
        failed,    // no answer: `error` says why (no network, a refused certificate)
        timedOut,  // no whole answer within the time limit
        tooLarge,  // the answer was longer than allowed
        stopped,   // stop() ended it
    };
    Outcome outcome = Outcome::failed;
    long status = 0;
    std::string body;
    std::string error; // a short reason for the user; never holds the request's headers
};

class HttpsClient {
public:
    // `extraCaFile`: a PEM file of one more trusted CA, or empty.
    explicit HttpsClient(const std::string& extraCaFile);
    ~HttpsClient();
    HttpsClient(const HttpsClient&) = delete;
    HttpsClient& operator=(const HttpsClient&) = delete;

    // GETs `url` with the header "Authorization: Bearer <bearerToken>",
    // giving up after `limit` or once the answer passes `maxBytes`.
    HttpsReply get(const std::string& url, const std::string& bearerToken, std::chrono::milliseconds limit,
                   std::size_t maxBytes);

    // From any thread: ends a get() in progress at once, and every later
    // one returns `stopped` without a request.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
