#pragma once

// The documentation screens in the app: the "/docs" branch's page (the documentation centre
// over the knowledge base in the app's language), the same centre pushed as a full page of its
// own (the user centre's documentation row, so the user stays on the tab they came from), and
// the article page either pushes as a full page above the routes for a tapped article.

#include <functional>
#include <memory>
#include <vector>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "panel_api/user_centre/knowledge_base.h"

namespace vusk::ui {
class LoadFailedProbe;
}
namespace vusk::screens::support {
class DocsCentrePageModel;
}

namespace vusk::shell {

class ShellPageStack;

struct DocsPagesBindingParts {
  Clock& clock;
  state::Container& container;
  // The full pages above the routes the article page goes on.
  ShellPageStack& pages;
  // The failure views ask it why the panel is out of reach; null: no hint.
  ui::LoadFailedProbe* probe = nullptr;
  // Whether the web view runtime is installed; empty: taken as installed (the support chat's
  // runtime check fills it in).
  std::function<bool()> isWebViewInstalled;
};

class DocsPagesBinding {
 public:
  explicit DocsPagesBinding(DocsPagesBindingParts parts);
  ~DocsPagesBinding();
  DocsPagesBinding(const DocsPagesBinding&) = delete;
  DocsPagesBinding& operator=(const DocsPagesBinding&) = delete;

  screens::support::DocsCentrePageModel& centrePage() { return *centre_; }
  // Pushes a documentation centre of its own as a full page; its back button closes it.
  void openCentrePage();
  // Pushes the article page for `article`.
  void openArticle(const panel_api::KnowledgeArticle& article);

  static QString articlePageView();
  static QString centrePageView();

 private:
  class CentreHost;

  DocsPagesBindingParts parts_;
  std::unique_ptr<CentreHost> host_;
  std::unique_ptr<screens::support::DocsCentrePageModel> centre_;
  // The pushed centres still on the stack: they go before the host they read.
  std::vector<int> pushedCentres_;
};

}  // namespace vusk::shell
