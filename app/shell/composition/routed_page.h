#pragma once

// One full page on the shell's page stack that follows one route of the router: pushed when the
// route is among the router's pages, closed when it goes (a pop, a branch switch, a sign-out
// redirect). Closed by its back button, it pops the route with it. The invite and the traffic
// details pages are such pages.

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <functional>

namespace vusk::shell {

class AppRouter;
class ShellPageStack;

class RoutedPage {
 public:
  // Pushes the page on `pages` and returns its key; the stack's removal callback of the page must
  // call `removed` once the page is gone.
  using Push = std::function<int(ShellPageStack& pages, std::function<void()> removed)>;

  RoutedPage(ShellPageStack& pages, QString routeName, Push push);
  // The page goes with its owner (before what it reads).
  ~RoutedPage();
  RoutedPage(const RoutedPage&) = delete;
  RoutedPage& operator=(const RoutedPage&) = delete;

  // Follows `router` from now on (the router is made when the application starts).
  void attachRouter(AppRouter& router);
  // Opens the page: with a router, through the route at `path` (pushed unless it is there);
  // without one yet, on its own.
  void open(const QString& path);
  // Closes the page; with another page above it, everything above the shell goes.
  void close();
  // Whether the page is on the stack now.
  bool shown() const { return key_ != 0; }

 private:
  void followRouter();
  void pushPage();

  ShellPageStack& pages_;
  QString routeName_;
  Push push_;
  QPointer<AppRouter> router_;
  QMetaObject::Connection routerChanged_;
  int key_ = 0;
};

}  // namespace vusk::shell
