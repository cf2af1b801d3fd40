#pragma once

// Articles written for the panel's web users often show the reader's own subscription link to
// copy into a client. Inside this client the subscription is applied by itself and the link is
// the user's secret: before an article is shown, every link and text that carries the signed-in
// user's subscription address or token (plain, "&amp;"-escaped, percent- or Base64-encoded), or
// that looks like any user's subscription link, is replaced by one sentence. A tapped link that
// carries such a secret is not opened.

#include <QString>
#include <QStringList>

#include <optional>

namespace vusk::state {
class Container;
}

namespace vusk::content {

// The forms in which the subscription's address and token may be written, each at least 8
// characters, without duplicates, longest first (equal lengths keep the order they were made in).
QStringList subscriptionSecrets(const std::optional<QString>& url,
                                const std::optional<QString>& token);

// The token an address carries: its "token" query item, else the segment after its first "s"
// path segment; either only when it has at least 8 characters.
std::optional<QString> tokenFromSubscriptionUrl(const QString& url);

// "&amp;" made "&", then up to three percent-decoding passes (UTF-8, "+" stays "+"), stopping
// when a pass changes nothing or the text is no longer valid percent-encoding.
QString unescapeAmp(const QString& text);

// True when the text (or its unescapeAmp form) holds one of the secrets, a "token=" query item,
// the panel's subscription path or a short-link path.
bool isSubscriptionSensitive(const QString& text, const QStringList& secrets);

// The content with every sensitive HTML link, markdown link or image, bare address and remaining
// secret replaced by `replacement`. A content on which a pattern gives up (the engine's match
// limit) cannot be searched: it is replaced whole.
QString replaceSubscriptionLinks(const QString& content, const QString& replacement,
                                 const std::optional<QString>& url,
                                 const std::optional<QString>& token);

// The same, over the current subscription of `state`, with the catalogue's sentence in the
// current language.
QStringList subscriptionSecretsFor(state::Container& state);
QString hideSubscriptionLinks(state::Container& state, const QString& content);

}  // namespace vusk::content
