#include "art/art_fixture.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace arttest {

const TestCertificate& test_certificate()
{
    static const testsupport::TempDir dir;
    static TestCertificate certificate;
    static std::once_flag once;
    std::call_once(once, [] {
        certificate = {dir.path() + "/cert.pem", dir.path() + "/key.pem"};
        // The address as a DNS name too: wine's WinHTTP matches only those.
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes"
                                    " -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1,DNS:127.0.0.1 -keyout '"
            + certificate.keyFile + "' -out '" + certificate.certFile + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            certificate = {};
    });
    return certificate;
}

std::string large_image(const rapidjson::Value& event)
{
    const auto& args = event["args"];
    if (!args.HasMember("activity") || !args["activity"].HasMember("assets"))
        return "";
    const auto& assets = args["activity"]["assets"];
    return assets.HasMember("large_image") ? assets["large_image"].GetString() : "";
}

ArtStandIn::ArtStandIn(const std::string& mode)
{
    const TestCertificate& certificate = test_certificate();
    if (certificate.certFile.empty())
        return;
    testsupport::ProcessOptions options;
    options.argv = {ORVANTEL_ART_STAND_IN, "--port", "0", "--cert", certificate.certFile, "--cert-key",
                    certificate.keyFile, "--key", kArtKey, "--mode", mode, "--log", dir_.path() + "/requests"};
    process_ = std::make_unique<testsupport::Process>(options);
    // "listening on 127.0.0.1:<port>", a whole line.
    const std::string listening = "listening on 127.0.0.1:";
    if (process_->wait_output([&](const std::string& out) { return out.find('\n') != std::string::npos; })) {
        const std::string out = process_->output();
        if (out.compare(0, listening.size(), listening) == 0)
            port_ = std::atoi(out.c_str() + listening.size());
    }
}

ArtStandIn::~ArtStandIn() = default;

std::map<std::string, std::string> ArtStandIn::environment() const
{
    return {{"ORVANTEL_ART_URL", "https://127.0.0.1:" + std::to_string(port_) + "/api/v2"},
            {"ORVANTEL_ART_CA", test_certificate().certFile}};
}

std::vector<std::string> ArtStandIn::requests() const
{
    std::vector<std::string> paths;
    std::istringstream log(testsupport::read_file(dir_.path() + "/requests"));
    // Each line is {"path": "<path>", ...}; a path holds no quote.
    const std::string key = "{\"path\": \"";
    for (std::string line; std::getline(log, line);) {
        const std::size_t end = line.find('"', key.size());
        if (line.compare(0, key.size(), key) == 0 && end != std::string::npos)
            paths.push_back(line.substr(key.size(), end - key.size()));
    }
    return paths;
}

bool ArtStandIn::wait_requests(std::size_t count) const
{
    return testsupport::wait_until([&] { return requests().size() >= count; });
}

} // namespace arttest
