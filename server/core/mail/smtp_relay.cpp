// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/mail/smtp_relay.h"

#include "core/common/loopback_host.h"

#include <algorithm>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace korrowin::server::mail {

using common::isLoopbackHost;

namespace {
// Sends mail through libcurl's SMTP support. The constructor initialises libcurl, checks the URL
// and settles once whether TLS may be left out. Each send then sets up a handle of its own and
// runs a blocking transfer, during which libcurl calls back for the message text.
constexpr long connectTimeoutSeconds = 10;
constexpr long totalTimeoutSeconds = 30;

// curl_global_init is not thread-safe; the first relay is made before the server's threads run.
void requireCurl() {
    static std::once_flag once;
    // When the initialisation throws, call_once does not count it as done, and the next relay
    // tries again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            throw std::runtime_error("libcurl cannot be initialised");
        }
    });
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

// Lets libcurl split the URL, since libcurl is also what connects to it in send; a separate parser
// could see another host.
UrlParts parseUrl(const std::string& url) {
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    // With flags 0 a URL without a scheme is refused, not completed by a guess.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        throw std::invalid_argument("The SMTP relay URL is not a valid URL: " + url);
    }
    // Gives an empty text for a part the URL lacks. The text libcurl returns belongs to the
    // caller, so it is copied and then released with curl_free.
    const auto part = [&](CURLUPart which) {
        char* text = nullptr;
        if (curl_url_get(handle.get(), which, &text, 0) != CURLUE_OK) {
            return std::string();
        }
        std::string value(text);
        curl_free(text);
        return value;
    };
    UrlParts parts{part(CURLUPART_SCHEME), part(CURLUPART_HOST)};
    // An IPv6 host comes in brackets.
    if (parts.host.size() > 2 && parts.host.front() == '[' && parts.host.back() == ']') {
        // "[::1]" has 5 characters; the 3 from position 1 give "::1", the spelling isLoopbackHost
        // compares with.
        parts.host = parts.host.substr(1, parts.host.size() - 2);
    }
    return parts;
}

// Feeds the message text to libcurl's upload.
struct Upload {
    // A reference, not a copy: the text must outlive the transfer.
    const std::string& text;
    std::size_t sent = 0;
};

// Copies the next piece, at most size * count bytes. A text of 20000 bytes with room for 16384
// goes out as 16384 and then 3616; after that the length is 0, which libcurl takes as the end.
std::size_t readUpload(char* buffer, std::size_t size, std::size_t count, void* userData) {
    auto& upload = *static_cast<Upload*>(userData);
    const std::size_t length = std::min(size * count, upload.text.size() - upload.sent);
    upload.text.copy(buffer, length, upload.sent);
    upload.sent += length;
    return length;
}
} // namespace

SmtpRelay::SmtpRelay(SmtpRelaySettings settings, std::string sender)
    : settings(std::move(settings))
    , sender(std::move(sender)) {
    requireCurl();
    // The parameter of the same name has been moved from, so the member is read through this->.
    const UrlParts parts = parseUrl(this->settings.url);
    if (parts.scheme != "smtp" && parts.scheme != "smtps") {
        throw std::invalid_argument("The SMTP relay URL must start with smtps:// or smtp://: " +
                                    this->settings.url);
    }
    plainLoopback = parts.scheme == "smtp" && isLoopbackHost(parts.host);
}

void SmtpRelay::send(const MailMessage& message) {
    const std::string text = mailText(message, sender);
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                   &curl_easy_cleanup);
    if (!curl) {
        throw std::runtime_error("libcurl cannot make a handle");
    }
    // libcurl keeps only a pointer to this list, so it must live until the transfer is over.
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(
        curl_slist_append(nullptr, message.to.c_str()), &curl_slist_free_all);
    const std::string from = senderAddress(sender);
    Upload upload{text};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, settings.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // CURLUSESSL_ALL makes the transfer fail when the relay offers no STARTTLS, where
    // CURLUSESSL_TRY would go on unencrypted.
    curl_easy_setopt(handle, CURLOPT_USE_SSL,
                     static_cast<long>(plainLoopback ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to match the host name.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.username.empty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, settings.username.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, settings.password.c_str());
    }
    // The envelope takes the bare address; the display name appears only in the From header.
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    // Makes libcurl send a mail with the text from readUpload.
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, totalTimeoutSeconds);
    // Signals would reach the wrong thread of a multi-threaded server.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);

    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
        // Stays 0 when the relay never answered, as after a failed connect, and is then left out
        // of the error.
        long reply = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply);
        throw std::runtime_error(std::string("SMTP relay: ") + curl_easy_strerror(result) +
                                 (reply != 0 ? " (reply " + std::to_string(reply) + ")" : ""));
    }
}

} // namespace korrowin::server::mail
