#include "platform/https_get.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

#include <curl/curl.h>

namespace {

// libcurl, loaded when the first client is made: it and the TLS, Kerberos
// and LDAP libraries it brings cost some 6 MiB of memory, which a program
// without an artKey, which never makes a client, does not pay.
struct Curl {
    std::string error; // why it could not be loaded; empty when it was
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    void (*easy_cleanup)(CURL*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned, int, int*);
    CURLMcode (*multi_wakeup)(CURLM*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_cleanup)(CURLM*);
};

template <typename Function>
bool load_symbol(void* library, const char* name, Function& function, std::string& error)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function && error.empty())
        error = std::string("libcurl has no ") + name;
    return function != nullptr;
}

// The library, loaded and set up once per process (never unloaded: its
// global state lives to the end).
const Curl& curl()
{
    static const Curl loaded = [] {
        Curl c{};
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            c.error = std::string("libcurl cannot be loaded (") + (why ? why : "libcurl.so.4") + ")";
            return c;
        }
        load_symbol(library, "curl_global_init", c.global_init, c.error);
        load_symbol(library, "curl_easy_init", c.easy_init, c.error);
        load_symbol(library, "curl_easy_setopt", c.easy_setopt, c.error);
        load_symbol(library, "curl_easy_getinfo", c.easy_getinfo, c.error);
        load_symbol(library, "curl_easy_strerror", c.easy_strerror, c.error);
        load_symbol(library, "curl_easy_cleanup", c.easy_cleanup, c.error);
        load_symbol(library, "curl_slist_append", c.slist_append, c.error);
        load_symbol(library, "curl_slist_free_all", c.slist_free_all, c.error);
        load_symbol(library, "curl_multi_init", c.multi_init, c.error);
        load_symbol(library, "curl_multi_add_handle", c.multi_add_handle, c.error);
        load_symbol(library, "curl_multi_remove_handle", c.multi_remove_handle, c.error);
        load_symbol(library, "curl_multi_perform", c.multi_perform, c.error);
        load_symbol(library, "curl_multi_poll", c.multi_poll, c.error);
        load_symbol(library, "curl_multi_wakeup", c.multi_wakeup, c.error);
        load_symbol(library, "curl_multi_info_read", c.multi_info_read, c.error);
        load_symbol(library, "curl_multi_cleanup", c.multi_cleanup, c.error);
        if (c.error.empty() && c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            c.error = "libcurl cannot be set up";
        return c;
    }();
    return loaded;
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
    ~HeaderList() { curl().slist_free_all(list); }
};

} // namespace

struct HttpsClient::Impl {
    std::string extraCaFile;
    CURLM* multi = nullptr;
    std::atomic<bool> stopped{false};
};

HttpsClient::HttpsClient(const std::string& extraCaFile) : impl_(std::make_unique<Impl>())
{
    impl_->extraCaFile = extraCaFile;
    if (curl().error.empty())
        impl_->multi = curl().multi_init();
}

HttpsClient::~HttpsClient()
{
    if (impl_->multi)
        curl().multi_cleanup(impl_->multi);
}

void HttpsClient::stop()
{
    impl_->stopped = true;
    if (impl_->multi)
        curl().multi_wakeup(impl_->multi);
}

HttpsReply HttpsClient::get(const std::string& url, const std::string& bearerToken, std::chrono::milliseconds limit,
                            std::size_t maxBytes)
{
    HttpsReply reply;
    if (impl_->stopped || !impl_->multi) {
        reply.outcome = impl_->stopped ? HttpsReply::Outcome::stopped : HttpsReply::Outcome::failed;
        reply.error = curl().error.empty() ? "no HTTPS client" : curl().error;
        return reply;
    }
    const Curl& c = curl();
    CURL* easy = c.easy_init();
    if (!easy) {
        reply.error = "no HTTPS client";
        return reply;
    }
    Body body;
    body.maxBytes = maxBytes;
    HeaderList headers;
    const std::string authorization = "Authorization: Bearer " + bearerToken;
    headers.list = c.slist_append(headers.list, authorization.c_str());
    headers.list = c.slist_append(headers.list, "Accept: application/json");

    c.easy_setopt(easy, CURLOPT_URL, url.c_str());
    c.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    c.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    c.easy_setopt(easy, CURLOPT_HTTPHEADER, headers.list);
    c.easy_setopt(easy, CURLOPT_USERAGENT, "Orvantel");
    c.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
    c.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limit.count()));
    c.easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    c.easy_setopt(easy, CURLOPT_WRITEFUNCTION, append_body);
    c.easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    c.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    c.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!impl_->extraCaFile.empty()) {
        // The file names one more trusted CA; the system's stay trusted
        // through their folder, which OpenSSL searches as well.
        char* systemFolder = nullptr;
        c.easy_getinfo(easy, CURLINFO_CAPATH, &systemFolder);
        const std::string folder = systemFolder ? systemFolder : "/etc/ssl/certs";
        c.easy_setopt(easy, CURLOPT_CAINFO, impl_->extraCaFile.c_str());
        c.easy_setopt(easy, CURLOPT_CAPATH, folder.c_str());
    }

    c.multi_add_handle(impl_->multi, easy);
    int running = 1;
    CURLcode result = CURLE_OK;
    while (running > 0) {
        if (impl_->stopped)
            break;
        if (c.multi_perform(impl_->multi, &running) != CURLM_OK)
            break;
        // A poll that fails would make this loop spin: the transfer ends as failed.
        if (running > 0 && c.multi_poll(impl_->multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
            break;
    }
    int left = 0;
    bool done = false;
    while (CURLMsg* message = c.multi_info_read(impl_->multi, &left))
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
        c.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply.status);
        reply.body = std::move(body.text);
    } else if (body.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        reply.outcome = HttpsReply::Outcome::tooLarge;
    } else if (result == CURLE_OPERATION_TIMEDOUT) {
        reply.outcome = HttpsReply::Outcome::timedOut;
    } else if (result == CURLE_PEER_FAILED_VERIFICATION) {
        reply.error = "its certificate is not trusted";
    } else {
        reply.error = c.easy_strerror(result);
    }
    c.multi_remove_handle(impl_->multi, easy);
    c.easy_cleanup(easy);
    return reply;
}
