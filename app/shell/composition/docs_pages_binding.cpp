#include "shell/composition/docs_pages_binding.h"

#include <QUrl>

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

DocsPagesBinding::~DocsPagesBinding() = default;

QString DocsPagesBinding::articlePageView() {
  return QStringLiteral("qrc:/Vusk/Screens/Support/qml/DocDetailPage.qml");
}

void DocsPagesBinding::openArticle(const panel_api::KnowledgeArticle& article) {
  screens::support::DocsPageHooks hooks;
  hooks.isWebViewInstalled = parts_.isWebViewInstalled;
  hooks.probe = parts_.probe;
  parts_.pages.push(QUrl(articlePageView()),
                    std::make_unique<screens::support::DocDetailPageModel>(
                        parts_.container, parts_.clock, article, std::move(hooks)));
}

}  // namespace vusk::shell
