#include "art/art_fixture.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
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

ArtStandIn::ArtStandIn(const std::string& mode)
{
    const TestCertificate& certificate = test_certificate();
    if (certificate.certFile.empty())
        return;
    testsupport::ProcessOptions options;
    options.argv = {ORVANTEL_ART_STAND_IN, "--port", "0", "--cert", certificate.certFile, "--cert-key",
                    certificate.keyFile, "--key", kArtKey, "--mode", mode, "--log", dir_.path() + "/requests"};
    process_ = std::make_unique<testsupport::Process>(options);
    std::smatch match;
    const std::regex listening("listening on 127\\.0\\.0\\.1:([0-9]+)\n");
    if (process_->wait_output([&](const std::string& out) { return std::regex_search(out, match, listening); }))
        port_ = std::stoi(match[1].str());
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
    const std::regex path("\"path\": \"([^\"]*)\"");
    std::smatch match;
    for (std::string line; std::getline(log, line);)
        if (std::regex_search(line, match, path))
            paths.push_back(match[1].str());
    return paths;
}

bool ArtStandIn::wait_requests(std::size_t count) const
{
    return testsupport::wait_until([&] { return requests().size() >= count; });
}

} // namespace arttest
