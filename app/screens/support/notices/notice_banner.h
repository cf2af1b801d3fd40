#pragma once

// The home page's notice strip: the titles of the visible notices, one at a time. With two or
// more, each title stays 4 s after it has arrived, then leaves downwards and the next slides in
// from one title height below (300 ms each way, ease-in-out), all on the injected clock; with
// exactly one there is a close button, which hides it from the banner. A tap opens the pop-up
// on the title shown, without its footer. No notice: the strip takes no room.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "foundation/clock.h"
#include "screens/support/notices/notice_feed.h"

namespace vusk::screens::support {

inline constexpr Millis kBannerCycle{4000};
inline constexpr Millis kBannerSlide{300};

// A title shown as one line: its markdown read without HTML, as plain text on one line.
QString bannerTitleText(const QString& markdown);

class NoticeBannerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool hasNotices READ hasNotices NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(bool showClose READ showClose NOTIFY changed)
  // 0: the title in its place; 1: one title height below it.
  Q_PROPERTY(double slideOffset READ slideOffset NOTIFY slideChanged)
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
  Q_PROPERTY(QString closeText READ closeText CONSTANT)
 public:
  // On the installed feed, clock and navigator (QML makes it so).
  explicit NoticeBannerModel(QObject* parent = nullptr);
  NoticeBannerModel(NoticeFeed* feed, Clock* clock, GlobalNavigator* navigator,
                    QObject* parent = nullptr);
  ~NoticeBannerModel() override;

  bool hasNotices() const { return !titles_.isEmpty(); }
  QString title() const;
  int currentIndex() const { return currentIndex_; }
  int count() const { return static_cast<int>(titles_.size()); }
  bool showClose() const { return titles_.size() == 1; }
  double slideOffset() const;
  bool shown() const { return shown_; }
  // The view sets it after its first frame (the first time it also refreshes the notices) and
  // clears it when it leaves the screen (timers stop; late ticks do nothing).
  void setShown(bool shown);
  QString closeText() const;

  Q_INVOKABLE void tap();
  Q_INVOKABLE void close();

 signals:
  void changed();
  void slideChanged();
  void shownChanged();

 private:
  void rebuild();
  void slide(bool in, std::function<void()> done);
  void frame();
  void stopTimers();

  NoticeFeed* feed_;
  Clock* clock_;
  GlobalNavigator* navigator_;
  QStringList titles_;
  std::vector<std::int64_t> ids_;
  int currentIndex_ = 0;
  bool shown_ = false;
  bool refreshed_ = false;
  // The slide: progress 0 (below) .. 1 (in place), moving towards `in_` since `from_`.
  double progress_ = 0;
  double startProgress_ = 0;
  bool sliding_ = false;
  bool in_ = true;
  Millis slideStart_{0};
  std::function<void()> slideDone_;
  Clock::TimerId frameTimer_ = 0;
  Clock::TimerId cycleTimer_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::support
