#include "platform/https_get.h"

#include <atomic>
#include <mutex>

#include <curl/curl.h>

namespace {

// libcurl's global set-up, once per process, before the first handle.
void init_curl_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
    std::string text;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
};

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& body = *static_cast<Body*>(user);
    const std::size_t bytes = size * count;
    if (body.text.size() + bytes > body.maxBytes) {
        body.tooLarge = true;
        return 0; // any other count than `bytes` ends the transfer
    }
    body.text.append(data, bytes);
    return bytes;
}

struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
};

} // namespace

struct HttpsClient::Impl {
    std::string extraCaFile;
    CURLM* multi = nullptr;
    std::atomic<bool> stopped{false};
};

HttpsClient::HttpsClient(const std::string& extraCaFile) : impl_(std::make_unique<Impl>())
{
    init_curl_once();
    impl_->extraCaFile = extraCaFile;
    impl_->multi = curl_multi_init();
}

HttpsClient::~HttpsClient()
{
    curl_multi_cleanup(impl_->multi);
}

void HttpsClient::stop()
{
    impl_->stopped = true;
    curl_multi_wakeup(impl_->multi);
}

HttpsReply HttpsClient::get(const std::string& url, const std::string& bearerToken, std::chrono::milliseconds limit,
                            std::size_t maxBytes)
{
    HttpsReply reply;
    if (impl_->stopped || !impl_->multi) {
        reply.outcome = impl_->stopped ? HttpsReply::Outcome::stopped : HttpsReply::Outcome::failed;
        reply.error = "no HTTPS client";
        return reply;
    }
    CURL* easy = curl_easy_init();
    if (!easy) {
        reply.error = "no HTTPS client";
        return reply;
    }
    Body body;
    body.maxBytes = maxBytes;
    HeaderList headers;
    const std::string authorization = "Authorization: Bearer " + bearerToken;
    headers.list = curl_slist_append(headers.list, authorization.c_str());
    headers.list = curl_slist_append(headers.list, "Accept: application/json");

    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Orvantel");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limit.count()));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!impl_->extraCaFile.empty()) {
        // The file names one more trusted CA; the system's stay trusted
        // through their folder, which OpenSSL searches as well.
        char* systemFolder = nullptr;
        curl_easy_getinfo(easy, CURLINFO_CAPATH, &systemFolder);
        const std::string folder = systemFolder ? systemFolder : "/etc/ssl/certs";
        curl_easy_setopt(easy, CURLOPT_CAINFO, impl_->extraCaFile.c_str());
        curl_easy_setopt(easy, CURLOPT_CAPATH, folder.c_str());
    }

    curl_multi_add_handle(impl_->multi, easy);
    int running = 1;
    CURLcode result = CURLE_OK;
    while (running > 0) {
        if (impl_->stopped)
            break;
        if (curl_multi_perform(impl_->multi, &running) != CURLM_OK)
            break;
        if (running > 0)
            curl_multi_poll(impl_->multi, nullptr, 0, 1000, nullptr);
    }
    int left = 0;
    bool done = false;
    while (CURLMsg* message = curl_multi_info_read(impl_->multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            result = message->data.result;
            done = true;
        }
    if (impl_->stopped) {
        reply.outcome = HttpsReply::Outcome::stopped;
    } else if (!done) {
        reply.error = "the HTTPS client failed";
    } else if (result == CURLE_OK) {
        reply.outcome = HttpsReply::Outcome::answered;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
        reply.body = std::move(body.text);
    } else if (body.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        reply.outcome = HttpsReply::Outcome::tooLarge;
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        reply.outcome = HttpsReply::Outcome::timedOut;
    } else if (result == CURLE_PEER_FAILED_VERIFICATION) {
        reply.error = "its certificate is not trusted";
    } else {
        reply.error = curl_easy_strerror(result);
    }
    curl_multi_remove_handle(impl_->multi, easy);
    curl_easy_cleanup(easy);
    return reply;
}
