/*
 * Connects the traffic details page to the stack of full pages. The function given to RoutedPage
 * pushes the view and model that openTrafficDetailsPage supplies, and returns the key the stack
 * gave the page.
 */
#include "shell/composition/subscription_page_binding.h"

#include "screens/account/sheets/user_centre_pages.h"
#include "shell/view/shell_pages.h"

namespace vusk::shell {

namespace {
const QString kSubscriptionRouteName = QStringLiteral("subscription");
}  // namespace

SubscriptionPageBinding::SubscriptionPageBinding(SubscriptionPageBindingParts parts)
    : parts_(parts),
      page_(parts_.pages, kSubscriptionRouteName,
            [container = &parts_.container](ShellPageStack& pages,
                                             std::function<void()> removed) {
              // Stays 0 if nothing is pushed. The callback below takes it by reference, so it must
              // run before openTrafficDetailsPage returns.
              int key = 0;
              screens::account::openTrafficDetailsPage(
                  [&pages, &key, &removed](const QUrl& view, std::unique_ptr<QObject> model,
                                           std::function<void()> pageRemoved) {
                    key = pages.push(view, std::move(model),
                                     [pageRemoved = std::move(pageRemoved),
                                      removed = std::move(removed)] {
                                       // The page's own clean-up, when it has one, runs before the
                                       // routed page is told of the removal.
                                       if (pageRemoved) pageRemoved();
                                       removed();
                                     });
                    return key;
                  },
                  *container);
              return key;
            }) {}

SubscriptionPageBinding::~SubscriptionPageBinding() = default;

QUrl SubscriptionPageBinding::pageView() { return screens::account::trafficDetailsPageView(); }

}  // namespace vusk::shell
