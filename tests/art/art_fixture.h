#pragma once

// The SteamGridDB stand-in (tools/art-stand-in) as a real HTTPS server on
// 127.0.0.1, with a certificate made for it at test time, and the
// environment that points the program at it.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "support/process.h"
#include "support/temp_dir.h"

namespace arttest {

// The key the stand-in accepts; no output of the program may hold it.
constexpr const char* kArtKey = "stand-in-key-0123456789abcdef";

// A certificate for 127.0.0.1 and its private key, made once per test
// program with openssl.
struct TestCertificate {
    std::string certFile;
    std::string keyFile;
};
const TestCertificate& test_certificate();

// The large image of a SET_ACTIVITY event of the Discord stand-in's log;
// empty for a clear or an activity without one.
std::string large_image(const rapidjson::Value& event);

class ArtStandIn {
public:
    // Starts the stand-in in `mode` (ok, 401, 429, 500, slow, huge, garbage,
    // long-link, http-link) on a free port and waits until it listens.
    explicit ArtStandIn(const std::string& mode = "ok");
    ~ArtStandIn();

    bool listening() const { return port_ != 0; }
    // ORVANTEL_ART_URL and ORVANTEL_ART_CA for a program that asks it.
    std::map<std::string, std::string> environment() const;
    // The paths asked so far, oldest first.
    std::vector<std::string> requests() const;
    // Waits until at least `count` requests have come.
    bool wait_requests(std::size_t count) const;

private:
    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::Process> process_;
    int port_ = 0;
};

} // namespace arttest
