#pragma once

// The article page's view-model: the header (title, category, time), and the body, which is
// the article's markdown with the user's subscription links hidden, converted once: a whole
// page in the web view, or the styled fragment in the kit's HTML view when no web view runtime
// is installed or the web view failed to load. An article the list gave without a body is
// fetched by id (once; the page stops following the holder when the body is set). Links open
// outside the app, except those that carry the user's subscription.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "panel_api/user_centre/knowledge_base.h"
#include "screens/support/docs/doc_navigation.h"
#include "screens/support/docs/doc_page_scheme.h"
#include "screens/support/docs/docs_failure.h"

namespace vusk::ui {
class LoadFailedProbe;
}

namespace vusk::screens::support {

// What the documentation pages reach outside themselves; every member has a default.
struct DocsPageHooks {
  // Whether the web view runtime is installed. Default: true (the runtime check of the support
  // chat fills it in the app).
  std::function<bool()> isWebViewInstalled;
  // The dark flag of the page form. Default: the process-wide dark flag.
  std::function<bool()> isDark;
  // Opens a link outside the app. Default: the one external-link opener.
  DocLinkOpener openLink;
  // The failure view's connectivity check; null: none.
  ui::LoadFailedProbe* probe = nullptr;
  // Serves pages too large for the inline load. Default (null): the default profile's handler.
  DocPageSchemeHandler* pageServer = nullptr;
};
DocsPageHooks withDefaults(DocsPageHooks hooks);

// The article's markdown without a first heading that only repeats the article's title (the
// page already shows the title in its bar and its header); anything else, or a body that would
// be left empty, comes back as it is.
QString withoutRepeatedTitle(const QString& markdown, const QString& title);

class DocDetailPageModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString category READ category CONSTANT)
  Q_PROPERTY(QString timeText READ timeText CONSTANT)
  // "loading", "failed", "empty", "web" or "styled".
  Q_PROPERTY(QString body READ body NOTIFY changed)
  // The page for the inline load; empty when the page is served at pageUrl instead.
  Q_PROPERTY(QString pageHtml READ pageHtml NOTIFY changed)
  Q_PROPERTY(QUrl pageUrl READ pageUrl NOTIFY changed)
  Q_PROPERTY(QString styledHtml READ styledHtml NOTIFY changed)
  Q_PROPERTY(QObject* failure READ failure NOTIFY changed)
  Q_PROPERTY(QString noContentText READ noContentText CONSTANT)
 public:
  DocDetailPageModel(state::Container& container, Clock& clock, panel_api::KnowledgeArticle article,
                     DocsPageHooks hooks = {}, QObject* parent = nullptr);
  ~DocDetailPageModel() override;

  const panel_api::KnowledgeArticle& article() const { return article_; }
  QString title() const { return article_.title; }
  QString category() const { return article_.category; }
  QString timeText() const;
  QString body() const;
  QString pageHtml() const;
  QUrl pageUrl() const { return pageUrl_; }
  QString styledHtml() const { return styledHtml_.value_or(QString()); }
  QObject* failure() const;
  QString noContentText() const;
  const std::optional<QString>& content() const { return content_; }
  bool initialLoadDone() const { return initialLoadDone_; }
  bool webViewFailed() const { return webViewFailed_; }

  // The web view's navigation request: true to let it proceed.
  Q_INVOKABLE bool navigationRequested(const QUrl& url);
  // A page's request for a new window: never opened in the app.
  Q_INVOKABLE void newWindowRequested(const QUrl& url);
  // A load error of the web view; only the main frame's switches to the styled fragment.
  Q_INVOKABLE void loadFailed(bool mainFrame);
  // A link tapped in the styled fragment.
  Q_INVOKABLE void linkTapped(const QString& link);
  // Routes the taps of the kit's HTML view (its contentDocument) to linkTapped.
  Q_INVOKABLE void attachContent(QObject* contentDocument);
  // The link policy itself: true when the link was handed to the opener.
  bool handleDocLinkTap(const QString& link);

 signals:
  void changed();

 private:
  void prepareArticle(const QString& body);
  void followArticleHolder();
  void onArticleHolder();
  QCoro::Task<void> refetch();
  void rebuild();

  QPointer<state::Container> container_;
  Clock& clock_;
  panel_api::KnowledgeArticle article_;
  DocsPageHooks hooks_;
  std::optional<QString> content_;
  bool initialLoadDone_ = false;
  bool useStyledFallback_ = false;
  bool useWebView_ = false;
  std::optional<QString> pageHtml_;
  QUrl pageUrl_;
  DocPageSchemeHandler* server_ = nullptr;
  bool webViewFailed_ = false;
  std::optional<QString> styledHtml_;
  bool preparing_ = true;
  bool fetchFailed_ = false;
  bool bodyPending_ = false;
  DocsFailureView failure_;
  state::Subscription articleWatch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::support
