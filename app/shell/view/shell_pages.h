#pragma once

// The full pages the screens push above the routes with a view-model of their own (the plan
// purchase page, the order history, the top-up page): each entry is a QML view and the model it
// is handed. The stack owns the models; the application view shows the top entry above every
// route, under the payment-waiting overlay and the root dialogs. A view is handed `model`; when
// it has a `backShown` property it is set, and its `backRequested` signal closes the top page.

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "panel_api/screen_actions/content_actions.h"

namespace vusk::shell {

class ShellPageStack : public QObject, public panel_api::NestedNavigator {
  Q_OBJECT
  Q_PROPERTY(int depth READ depth NOTIFY changed)
  // Rises with every push and pop: the view follows it.
  Q_PROPERTY(int serial READ serial NOTIFY changed)

 public:
  explicit ShellPageStack(QObject* parent = nullptr);
  ~ShellPageStack() override;

  // Told when a page leaves the stack, before its model goes (the model may still be read).
  using Removed = std::function<void()>;

  // Pushes `view` with `model` (taken over); gives the page's key for isTop and popPage.
  int push(const QUrl& view, std::unique_ptr<QObject> model, Removed removed = {});
  // Closes the page `key` when it is the top one; false otherwise.
  bool popPage(int key);
  // Closes the top page; false when none is shown.
  Q_INVOKABLE bool pop();
  // The back key and the pages' back buttons, as the account pages' nested navigator takes
  // them: the top page closes and the press is handled; with no page shown it is left to the
  // navigator outside.
  Q_INVOKABLE bool handleBack() { return panel_api::handleNestedBack(this); }
  bool canGoBack() const override { return !pages_.empty(); }
  void goBack() override { pop(); }
  // Closes every page.
  void clear();
  bool isTop(int key) const;

  int depth() const { return static_cast<int>(pages_.size()); }
  int serial() const { return serial_; }
  Q_INVOKABLE QUrl viewAt(int index) const;
  Q_INVOKABLE QObject* modelAt(int index) const;

 signals:
  void changed();

 private:
  struct Page {
    int key = 0;
    QUrl view;
    std::unique_ptr<QObject> model;
    Removed removed;
  };
  void removeTop();
  void announce();
  void release();

  std::vector<Page> pages_;
  std::vector<QObject*> leaving_;
  int nextKey_ = 1;
  int serial_ = 0;
};

}  // namespace vusk::shell
