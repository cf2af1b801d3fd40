/*
 * Turns one knowledge article into an HTML page for the web view, or into styled text when there
 * is no web view or it fails. An article that comes without a body is followed through
 * knowledgeArticleById until one arrives. Both ways set content_ and then call prepareArticle().
 * body() derives the visible state from the fields, and rebuild() tells QML to read it again.
 * Links from the web view and from the styled text meet in handleDocLinkTap().
 */
#include "screens/support/docs/doc_detail_page.h"

#include <QMetaObject>
#include <QRegularExpression>

#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel_api/account/friendly_error.h"
#include "foundation/link_policy.h"
#include "panel_content/markdown.h"
#include "panel_content/subscription_links.h"
#include "screens/support/docs/doc_page_scheme.h"
#include "ui_kit/content/content_document.h"
#include "ui_kit/text/account_format.h"
#include "ui_kit/theme/skin.h"

namespace vusk::screens::support {

using panel_api::knowledgeArticleById;

namespace {
const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("docs"));
  return l;
}
}  // namespace

// Fills these three hooks only where the caller left them out, so the model can call them
// unchecked. pageServer stays as given and is tested where it is used.
DocsPageHooks withDefaults(DocsPageHooks hooks) {
  if (!hooks.isWebViewInstalled) hooks.isWebViewInstalled = [] { return true; };
  if (!hooks.isDark) hooks.isDark = [] { return ui::isDarkActive(); };
  if (!hooks.openLink)
    hooks.openLink = [](const QString& link) {
      // The link is a parameter, not a capture: a coroutine copies its parameters into its frame,
      // while a capture would be gone with the temporary lambda after the first suspension.
      startDetached([](QString l) -> QCoro::Task<void> {
        auto opening = content::openExternalLink(l);
        co_await std::move(opening);
      }(link));
    };
  return hooks;
}

// With the title "Setup", "# Setup ##\nStep 1" becomes "Step 1", and "# Setup guide" stays. Only a
// heading at the very start counts; case and extra spaces do not matter. A body that is nothing
// but the heading is returned whole, so the page is not left blank.
QString withoutRepeatedTitle(const QString& markdown, const QString& title) {
  static const QRegularExpression heading(
      QStringLiteral(R"(^\s*#{1,6}[ \t]+([^\n]*?)[ \t#]*(?:\n|$))"));
  const QRegularExpressionMatch m = heading.match(markdown);
  const QString wanted = title.simplified();
  if (!m.hasMatch() || wanted.isEmpty() ||
      m.captured(1).simplified().compare(wanted, Qt::CaseInsensitive) != 0)
    return markdown;
  const QString rest = markdown.mid(m.capturedEnd()).trimmed();
  return rest.isEmpty() ? markdown : rest;
}

DocDetailPageModel::DocDetailPageModel(state::Container& container, Clock& clock,
                                       panel_api::KnowledgeArticle article, DocsPageHooks hooks,
                                       QObject* parent)
    : QObject(parent),
      container_(&container),
      clock_(clock),
      article_(std::move(article)),
      hooks_(withDefaults(std::move(hooks))),
      failure_(this, clock, hooks_.probe, [this] { return refetch(); }) {
  const QString body = content::hideSubscriptionLinks(container, article_.body);
  // Tested after the subscription links are hidden: if no text remains, the article is fetched by
  // its id.
  if (!body.isEmpty()) {
    content_ = body;
    prepareArticle(body);
  } else {
    followArticleHolder();
  }
}

DocDetailPageModel::~DocDetailPageModel() {
  *alive_ = false;
  // Matches offer() in prepareArticle(). An inline page has no address, so there is nothing to
  // withdraw.
  if (!pageUrl_.isEmpty() && server_) server_->withdraw(pageUrl_);
}

QString DocDetailPageModel::timeText() const {
  return ui::formatDateTimeMinutes(panel_api::articleUpdatedTime(article_));
}

QString DocDetailPageModel::noContentText() const {
  return userMessage("docsNoContent", "No content yet");
}

// The order matters: missing content is "loading" or "failed", while content that arrived empty is
// "empty". After that a failed web view gives "styled", even though its page is still stored.
QString DocDetailPageModel::body() const {
  if (!content_) return fetchFailed_ ? QStringLiteral("failed") : QStringLiteral("loading");
  if (content_->isEmpty()) return QStringLiteral("empty");
  if (useWebView_ && !webViewFailed_)
    return pageHtml_ || !pageUrl_.isEmpty() ? QStringLiteral("web") : QStringLiteral("loading");
  if (useWebView_ && webViewFailed_) return QStringLiteral("styled");
  if (useStyledFallback_ && styledHtml_) return QStringLiteral("styled");
  return QStringLiteral("loading");
}

// pageHtml_ is filled for large pages too, so it is held back when an address exists and the view
// gets only one source.
QString DocDetailPageModel::pageHtml() const {
  return pageUrl_.isEmpty() ? pageHtml_.value_or(QString()) : QString();
}

QObject* DocDetailPageModel::failure() const { return failure_.view(); }

void DocDetailPageModel::prepareArticle(const QString& content) {
  const QString body = withoutRepeatedTitle(content, article_.title);
  const QString page = content::markdownToHtmlPage(body, hooks_.isDark());
  // The engine's library loads before the page's web view is made: the app's scheme must be
  // known to the engine before it starts, whichever article comes first.
  if (hooks_.isWebViewInstalled() && (hooks_.pageServer || web::webEngine())) {
    useWebView_ = true;
    pageHtml_ = page;
    // Over the inline load's limit the page is served at an address of its own, which the
    // navigation policy takes as the view's initial document.
    if (!fitsInlineLoad(page)) {
      server_ = hooks_.pageServer ? hooks_.pageServer : DocPageSchemeHandler::shared();
      pageUrl_ = server_->offer(page);
    }
  } else {
    styledHtml_ = content::markdownToStyledHtml(body);
    useStyledFallback_ = true;
  }
  preparing_ = false;
  rebuild();
}

void DocDetailPageModel::followArticleHolder() {
  if (!container_) return;
  auto& holder = knowledgeArticleById.in(*container_, article_.id);
  articleWatch_ = holder.listen([this](const auto&, const auto&) { onArticleHolder(); });
  // Handles a value the holder already has, which may bring no further notification.
  onArticleHolder();
}

void DocDetailPageModel::onArticleHolder() {
  // Once a body is shown or queued, later changes in the holder must not replace it or queue a
  // second one.
  if (!container_ || content_ || bodyPending_) return;
  const auto& value = knowledgeArticleById.in(*container_, article_.id).get();
  // Loading is tested before the error, so a new attempt clears the failure view even if the value
  // still carries the old error.
  if (value.isLoading()) {
    fetchFailed_ = false;
    failure_.update(false, {}, {});
    rebuild();
    return;
  }
  if (value.hasError()) {
    fetchFailed_ = true;
    failure_.update(true, userMessage("mineDocsLoadFailed", "Load failed"),
                    panel_api::friendlyErrorText(value.error));
    rebuild();
    return;
  }
  fetchFailed_ = false;
  failure_.update(false, {}, {});
  const QString body = content::hideSubscriptionLinks(
      *container_, panel_api::extractArticleBody(value.data.value_or(Json())));
  // After the current frame, as the list answer's own body would have been.
  bodyPending_ = true;
  std::weak_ptr<bool> alive = alive_;
  QMetaObject::invokeMethod(
      this,
      [this, alive, body] {
        if (alive.expired() || !*alive.lock()) return;
        bodyPending_ = false;
        if (content_) return;
        // An empty body is stored as well and shows as "empty". content_ has to be set before
        // prepareArticle(), whose rebuild() makes QML read body().
        content_ = body;
        articleWatch_ = {};  // the page no longer follows the holder
        prepareArticle(body);
      },
      Qt::QueuedConnection);
  rebuild();
}

// Only marks the article as stale. The new result comes back through onArticleHolder(), so this
// task can end before the fetch does.
QCoro::Task<void> DocDetailPageModel::refetch() {
  if (!container_ || content_) co_return;
  state::invalidate(*container_, knowledgeArticleById, article_.id);
  co_return;
}

void DocDetailPageModel::rebuild() { emit changed(); }

bool DocDetailPageModel::navigationRequested(const QUrl& url) {
  // The served page is the view's initial document, as the inline page's data address is.
  const bool served = !pageUrl_.isEmpty() && url == pageUrl_ && !initialLoadDone_;
  const WebViewNavAction action =
      served ? WebViewNavAction::stay : decideDocNavigation(navigationUri(url), !initialLoadDone_);
  switch (action) {
    case WebViewNavAction::stay:
      // Set only by an allowed navigation; a blocked or external one leaves the initial load open.
      // From here on even the served address goes through the policy.
      initialLoadDone_ = true;
      return true;
    case WebViewNavAction::openExternal:
      handleDocLinkTap(url.toString());
      return false;
    case WebViewNavAction::block:
      // The address itself may carry a token: only its scheme is written.
      log().logTaggedInfo(QStringLiteral("blocked navigation, scheme=") +
                          (url.scheme().isEmpty() ? QStringLiteral("(none)") : url.scheme()));
      return false;
  }
  return false;
}

void DocDetailPageModel::newWindowRequested(const QUrl& url) {
  // No window is opened here: the address goes to the link handler or is dropped. The false says
  // that this is not the initial load.
  if (decideDocNavigation(navigationUri(url), false) == WebViewNavAction::openExternal)
    handleDocLinkTap(url.toString());
}

void DocDetailPageModel::loadFailed(bool mainFrame) {
  // Subframe errors, repeated failures and errors before there is content change nothing. The web
  // path leaves styledHtml_ unset, so the styled text is made only when it is needed.
  if (!mainFrame || webViewFailed_ || !content_) return;
  webViewFailed_ = true;
  if (!styledHtml_)
    styledHtml_ = content::markdownToStyledHtml(withoutRepeatedTitle(*content_, article_.title));
  rebuild();
}

void DocDetailPageModel::linkTapped(const QString& link) { handleDocLinkTap(link); }

void DocDetailPageModel::attachContent(QObject* contentDocument) {
  auto* document = qobject_cast<ui::ContentDocument*>(contentDocument);
  if (!document) return;
  // The document may outlive this model; a tap after that finds a null pointer and does nothing.
  QPointer<DocDetailPageModel> self(this);
  document->setLinkHandler([self](const QString& link) {
    if (self) self->linkTapped(link);
  });
}

bool DocDetailPageModel::handleDocLinkTap(const QString& link) {
  // Read at each tap rather than kept, so the list matches the subscription of that moment.
  const QStringList secrets =
      container_ ? content::subscriptionSecretsFor(*container_) : QStringList();
  // The namespace is needed: the bare name would find this method instead of the free function.
  return support::handleDocLinkTap(link, secrets, hooks_.openLink);
}

}  // namespace vusk::screens::support
