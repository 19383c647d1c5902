/*
 * Makes one HTTPS GET at a time look blocking to its caller while WinHTTP works asynchronously.
 * HttpsClient::get() starts each WinHTTP call and hands its result to Exchange::wait(), which
 * sleeps until on_status() records the completion in the shared Step and signals it. Each call
 * must complete before the next starts, since they share one event, byte count and error. With an
 * extra CA, get() runs the request twice: without the bearer token to learn the server's
 * certificate, then with it once issued_by() agrees. The stop event and the session belong to the
 * client and outlast single requests.
 */
#include "platform/https_get.h"

#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <vector>

#include "base/wide_text.h"
#include "platform/files.h"

// WinHTTP in its asynchronous mode: each call's completion comes to a
// callback, and the calling thread waits for it, for the deadline or for a
// stop, whichever comes first. A stop thus never waits for the network:
// the request is closed and WinHTTP finishes with it on its own threads.

namespace {

// One request's completions. WinHTTP may still call back after get() has
// given up on a stop, so it lives until the handle-closing callback, which
// frees it; the read buffer is here for the same reason.
struct Step {
    // Auto-reset, so each successful wait uses up one completion. A completion signalled before
    // the wait begins is kept, not lost.
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD bytes = 0;
    DWORD error = 0;
    char buffer[16 * 1024];
    ~Step() { CloseHandle(done); }
};

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length)
{
    auto* step = reinterpret_cast<Step*>(context);
    // The callback is set on the session and inherited by its handles. The connection handle has
    // no context, so its notifications arrive here with null.
    if (!step)
        return;
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        step->error = 0;
        SetEvent(step->done);
        break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
        step->error = 0;
        // Here the count is what info points to; for a finished read, below, it is the length
        // argument and info is the buffer.
        step->bytes = *static_cast<DWORD*>(info);
        SetEvent(step->done);
        break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        step->error = 0;
        step->bytes = length;
        SetEvent(step->done);
        break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        step->error = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
        // Exchange::wait() takes zero as success, so a reported error must never be zero.
        if (step->error == 0)
            step->error = ERROR_WINHTTP_INTERNAL_ERROR;
        SetEvent(step->done);
        break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
        // The last callback a handle gets, so nothing on WinHTTP's side uses the step after this.
        delete step;
        break;
    default:
        break;
    }
}

// Folds related codes into one phrase for the user; a code without a phrase keeps its number.
std::string error_text(DWORD error)
{
    switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return "the name does not resolve";
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
        return "no connection";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        return "its certificate is not trusted";
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        return "the secure connection failed";
    default:
        return "WinHTTP error " + std::to_string(error);
    }
}

// The one certificate of a PEM file; nullptr when there is none.
PCCERT_CONTEXT read_pem_certificate(const std::string& path)
{
    const auto text = read_regular_file(path);
    if (!text)
        return nullptr;
    // The first call only measures the decoded size, the second fills the buffer. Text without PEM
    // header lines fails here.
    DWORD size = 0;
    if (!CryptStringToBinaryA(text->data(), static_cast<DWORD>(text->size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &size, nullptr, nullptr))
        return nullptr;
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(text->data(), static_cast<DWORD>(text->size()), CRYPT_STRING_BASE64HEADER, der.data(),
                              &size, nullptr, nullptr))
        return nullptr;
    // The context keeps its own copy of the bytes, so der may go; the caller must free the
    // context.
    return CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(), size);
}

// Whether `server` is `ca` itself or was signed by it.
bool issued_by(PCCERT_CONTEXT server, PCCERT_CONTEXT ca)
{
    // Covers a server whose own certificate was given as the extra CA, whoever signed it.
    if (CertCompareCertificate(X509_ASN_ENCODING, server->pCertInfo, ca->pCertInfo))
        return true;
    // Looks one step up only: a server certificate signed by an intermediate passes only if the
    // file holds that intermediate.
    return CryptVerifyCertificateSignatureEx(0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CERT,
                                             const_cast<CERT_CONTEXT*>(server), CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT,
                                             const_cast<CERT_CONTEXT*>(ca), 0, nullptr)
        != FALSE;
}

} // namespace

struct HttpsClient::Impl {
    HINTERNET session = nullptr;
    // Manual-reset and never reset: once stop() has set it, a running get() ends and each later
    // one returns stopped at once.
    HANDLE stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    PCCERT_CONTEXT extraCa = nullptr;
    bool extraCaUnreadable = false;
};

HttpsClient::HttpsClient(const std::string& extraCaFile) : impl_(std::make_unique<Impl>())
{
    impl_->session = WinHttpOpen(L"Orvantel", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    if (!impl_->session) // before Windows 8.1
        impl_->session = WinHttpOpen(L"Orvantel", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    // Handles opened from the session later inherit this callback. The HANDLES flag is needed
    // besides the completions: without it the closing notification would not come and no Step
    // would be freed.
    if (impl_->session)
        WinHttpSetStatusCallback(impl_->session, on_status,
                                 WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES, 0);
    if (!extraCaFile.empty()) {
        impl_->extraCa = read_pem_certificate(extraCaFile);
        // Remembered so that get() refuses to run, instead of quietly going on without the CA that
        // was asked for.
        impl_->extraCaUnreadable = !impl_->extraCa;
    }
}

// No get() may still be running, as it uses the session, the certificate and the event freed here.
// Late callbacks touch only their Step.
HttpsClient::~HttpsClient()
{
    if (impl_->session)
        WinHttpCloseHandle(impl_->session);
    if (impl_->extraCa)
        CertFreeCertificateContext(impl_->extraCa);
    CloseHandle(impl_->stopped);
}

void HttpsClient::stop()
{
    SetEvent(impl_->stopped);
}

namespace {

// How one wait ended. After failed, the code is in the step's error, except for a body over the
// limit, which reply.outcome tells.
enum class Wait { done, failed, stopped, timedOut };

class Exchange {
public:
    Exchange(HANDLE stopped, ULONGLONG deadline, Step* step) : stopped_(stopped), deadline_(deadline), step_(step) {}

    // Waits for the completion of a call that returned `started`.
    Wait wait(BOOL started)
    {
        // A call refused at once brings no completion, so waiting for one would last until the
        // deadline.
        if (!started) {
            step_->error = GetLastError();
            return Wait::failed;
        }
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline_)
            return Wait::timedOut;
        HANDLE events[] = {step_->done, stopped_};
        // The completion comes first in the array, so it wins when both events are set. The check
        // above keeps the difference from wrapping below zero.
        switch (WaitForMultipleObjects(2, events, FALSE, static_cast<DWORD>(deadline_ - now))) {
        case WAIT_OBJECT_0:
            return step_->error == 0 ? Wait::done : Wait::failed;
        case WAIT_OBJECT_0 + 1:
            return Wait::stopped;
        default:
            return Wait::timedOut;
        }
    }

private:
    HANDLE stopped_;
    ULONGLONG deadline_;
    Step* step_;
};

} // namespace

HttpsReply HttpsClient::get(const std::string& url, const std::string& bearerToken, std::chrono::milliseconds limit,
                            std::size_t maxBytes)
{
    HttpsReply reply;
    if (WaitForSingleObject(impl_->stopped, 0) == WAIT_OBJECT_0) {
        reply.outcome = HttpsReply::Outcome::stopped;
        return reply;
    }
    if (!impl_->session) {
        reply.error = error_text(GetLastError());
        return reply;
    }
    if (impl_->extraCaUnreadable) {
        reply.error = "no certificate in ORVANTEL_ART_CA";
        return reply;
    }
    std::wstring wideUrl = wide_from_utf8(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 asks for a pointer into wideUrl instead of a copy. The parts are therefore
    // not NUL-terminated, must be read with their lengths, and need wideUrl to stay unchanged.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wideUrl.c_str(), static_cast<DWORD>(wideUrl.size()), 0, &parts)
        || parts.nScheme != INTERNET_SCHEME_HTTPS) {
        reply.error = "not an https:// address";
        return reply;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    // The query is split off as extra info and must be joined again: path "/x" and extra "?y=1"
    // give "/x?y=1".
    const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength)
        + std::wstring(parts.lpszExtraInfo ? parts.lpszExtraInfo : L"", parts.dwExtraInfoLength);

    HINTERNET connection = WinHttpConnect(impl_->session, host.c_str(), parts.nPort, 0);
    if (!connection) {
        reply.error = error_text(GetLastError());
        return reply;
    }
    HINTERNET request = WinHttpOpenRequest(connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                           WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
    if (!request) {
        reply.error = error_text(GetLastError());
        WinHttpCloseHandle(connection);
        return reply;
    }
    // From here the step belongs to the request handle: its closing frees it.
    auto* step = new Step;
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(step);
    // Set on the handle and given again to each send, whose context is the
    // one its callbacks get.
    WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    // A redirect comes back as an ordinary answer with its 3xx status, and the bearer token is not
    // carried on to another address.
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
    if (impl_->extraCa) {
        // Checked below, against that CA, before the key is sent.
        DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
        WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
    }
    // One deadline for everything below: with a limit of 10000 ms, a first run that takes 4000
    // leaves 6000 for the second.
    Exchange exchange(impl_->stopped, GetTickCount64() + static_cast<ULONGLONG>(limit.count()), step);

    // One request and its whole answer, into `reply`.
    const auto run = [&](const std::wstring& headers) -> Wait {
        Wait wait = exchange.wait(WinHttpSendRequest(request, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS
                                                                              : headers.c_str(),
                                                     headers.empty() ? 0 : static_cast<DWORD>(-1L),
                                                     WINHTTP_NO_REQUEST_DATA, 0, 0, context));
        if (wait == Wait::done)
            wait = exchange.wait(WinHttpReceiveResponse(request, nullptr));
        if (wait != Wait::done)
            return wait;
        DWORD status = 0;
        DWORD size = sizeof status;
        WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        reply.status = static_cast<long>(status);
        // The second run starts afresh, dropping the body that the answer without the token
        // brought.
        reply.body.clear();
        for (;;) {
            wait = exchange.wait(WinHttpQueryDataAvailable(request, nullptr));
            // Zero bytes available marks the end of the body, with wait still done.
            if (wait != Wait::done || step->bytes == 0)
                return wait;
            // With 40000 bytes available, this reads 16384 and the loop asks again for the rest.
            const DWORD want = std::min<DWORD>(step->bytes, sizeof step->buffer);
            wait = exchange.wait(WinHttpReadData(request, step->buffer, want, nullptr));
            if (wait != Wait::done || step->bytes == 0)
                return wait;
            // Checked before appending, so the body never exceeds the limit: with maxBytes 1000
            // and 900 held, 100 more fit and 101 do not.
            if (reply.body.size() + step->bytes > maxBytes) {
                reply.outcome = HttpsReply::Outcome::tooLarge;
                return Wait::failed;
            }
            reply.body.append(step->buffer, step->bytes);
        }
    };

    // Without an extra CA, this lets the request with the token run straight away.
    Wait wait = Wait::done;
    if (impl_->extraCa) {
        // Asked once without the key, so the server's certificate is known
        // before the key goes out; then again, on the same request, with it.
        wait = run(L"");
        PCCERT_CONTEXT server = nullptr;
        DWORD size = sizeof server;
        if (wait == Wait::done) {
            const bool trusted = WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server, &size)
                && server && issued_by(server, impl_->extraCa);
            if (server)
                CertFreeCertificateContext(server);
            if (!trusted) {
                // No call is pending now, so the step can be written here; the code makes
                // error_text() name the certificate.
                step->error = ERROR_WINHTTP_SECURE_INVALID_CA;
                wait = Wait::failed;
            }
        }
    }
    if (wait == Wait::done)
        wait = run(L"Authorization: Bearer " + wide_from_utf8(bearerToken) + L"\r\nAccept: application/json");

    // Tested first, because run() reports this case as failed with no error code set.
    if (reply.outcome == HttpsReply::Outcome::tooLarge) {
        reply.body.clear();
    } else if (wait == Wait::done) {
        reply.outcome = HttpsReply::Outcome::answered;
    } else if (wait == Wait::stopped) {
        reply.outcome = HttpsReply::Outcome::stopped;
    } else if (wait == Wait::timedOut || step->error == ERROR_WINHTTP_TIMEOUT) {
        reply.outcome = HttpsReply::Outcome::timedOut;
    } else {
        reply.outcome = HttpsReply::Outcome::failed;
        reply.error = error_text(step->error);
    }
    if (reply.outcome != HttpsReply::Outcome::answered)
        reply.status = 0;
    // Must follow the last use of step, which the closing callback may free at any moment from
    // here on. Closing also cancels a call still pending.
    WinHttpCloseHandle(request);
    WinHttpCloseHandle(connection);
    return reply;
}
