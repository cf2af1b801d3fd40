/*
 * Builds documentation centre models and pushes them, and the article pages, on the shell's page
 * stack. The centres share one host, which routes a tapped article back to openArticle(). The keys
 * of pushed centres are tracked so that the destructor can take them off the stack before that
 * host is destroyed.
 */
#include "shell/composition/docs_pages_binding.h"

#include <QUrl>
#include <algorithm>

#include "screens/support/docs/doc_detail_page.h"
#include "screens/support/docs/docs_centre_page.h"
#include "shell/view/shell_pages.h"

namespace vusk::shell {

class DocsPagesBinding::CentreHost final : public screens::support::DocsCentreHost {
 public:
  explicit CentreHost(DocsPagesBinding& owner) : owner_(owner) {}
  void openArticle(const panel_api::KnowledgeArticle& article) override {
    owner_.openArticle(article);
  }

 private:
  DocsPagesBinding& owner_;
};

DocsPagesBinding::DocsPagesBinding(DocsPagesBindingParts parts) : parts_(std::move(parts)) {
  host_ = std::make_unique<CentreHost>(*this);
  centre_ = std::make_unique<screens::support::DocsCentrePageModel>(parts_.container, parts_.clock,
                                                                    *host_, parts_.probe);
}

DocsPagesBinding::~DocsPagesBinding() {
  // Top first: a page above a centre would keep it on the stack.
  while (!pushedCentres_.empty()) {
    const int key = pushedCentres_.back();
    // A false from popPage() is answered by clearing the whole stack, so that no centre stays
    // there with a reference to the host.
    if (!parts_.pages.popPage(key)) parts_.pages.clear();
    // If the close callback has already erased the key this finds nothing; otherwise it makes sure
    // the list shrinks and the loop ends.
    pushedCentres_.erase(std::remove(pushedCentres_.begin(), pushedCentres_.end(), key),
                         pushedCentres_.end());
  }
}

QString DocsPagesBinding::centrePageView() {
  return QStringLiteral("qrc:/Vusk/Screens/Support/qml/DocsCentrePage.qml");
}

void DocsPagesBinding::openCentrePage() {
  auto page = std::make_unique<screens::support::DocsCentrePageModel>(parts_.container, parts_.clock,
                                                                      *host_, parts_.probe);
  // The close callback needs the key that push() only returns afterwards, so both share an int on
  // the heap, filled in once push() is back.
  auto key = std::make_shared<int>(0);
  *key = parts_.pages.push(QUrl(centrePageView()), std::move(page), [this, key] {
    pushedCentres_.erase(std::remove(pushedCentres_.begin(), pushedCentres_.end(), *key),
                         pushedCentres_.end());
  });
  pushedCentres_.push_back(*key);
}

QString DocsPagesBinding::articlePageView() {
  return QStringLiteral("qrc:/Vusk/Screens/Support/qml/DocDetailPage.qml");
}

void DocsPagesBinding::openArticle(const panel_api::KnowledgeArticle& article) {
  // Article pages get no reference to the host, so their keys are not tracked the way the centres'
  // keys are.
  screens::support::DocsPageHooks hooks;
  hooks.isWebViewInstalled = parts_.isWebViewInstalled;
  hooks.probe = parts_.probe;
  parts_.pages.push(QUrl(articlePageView()),
                    std::make_unique<screens::support::DocDetailPageModel>(
                        parts_.container, parts_.clock, article, std::move(hooks)));
}

}  // namespace vusk::shell
