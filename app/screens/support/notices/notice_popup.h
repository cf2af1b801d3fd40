#pragma once

// The notice pop-up: one page per notice with its title, date line and body, a counter and a
// pager when there are two or more, and, when it opened on its own, the footer with "Don't show
// this notice again", "Don't show today" and "I Understand". Nothing is recorded until "I
// Understand"; closing it any other way records nothing.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include "screens/support/notices/notice_feed.h"

namespace vusk::screens::support {

struct NoticePopupOptions {
  QVariantList notices;  // maps read by field: id, title, content, createdAt, updatedAt
  int initialIndex = 0;
  std::function<void(int)> onPageChanged;
  bool showActions = false;
};

// The layout of the dialog for a screen size (logical pixels).
struct NoticePopupLayout {
  bool compact = false;         // the screen is under 520 high: the whole content scrolls
  double maxWidth = 0;          // 560 on a screen wider than 600, else the screen less 2 × 28
  double maxHeight = 0;         // not compact: 0.7 × the screen height within 420 … 600
  double noticeAreaHeight = 0;  // compact: 220
};
NoticePopupLayout noticePopupLayout(double screenWidth, double screenHeight);

class NoticePopupModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by its opener")
  Q_PROPERTY(int count READ count CONSTANT)
  Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY pageChanged)
  Q_PROPERTY(QString counterText READ counterText NOTIFY pageChanged)
  Q_PROPERTY(bool hasPrevious READ hasPrevious NOTIFY pageChanged)
  Q_PROPERTY(bool hasNext READ hasNext NOTIFY pageChanged)
  Q_PROPERTY(QVariantList pages READ pages CONSTANT)
  Q_PROPERTY(bool showActions READ showActions CONSTANT)
  Q_PROPERTY(bool dontShowAgain READ dontShowAgain WRITE setDontShowAgain NOTIFY choicesChanged)
  Q_PROPERTY(bool suppressToday READ suppressToday WRITE setSuppressToday NOTIFY choicesChanged)
  Q_PROPERTY(QString titleText READ titleText CONSTANT)
  Q_PROPERTY(QString dontShowAgainText READ dontShowAgainText CONSTANT)
  Q_PROPERTY(QString suppressTodayText READ suppressTodayText CONSTANT)
  Q_PROPERTY(QString understandText READ understandText CONSTANT)
  Q_PROPERTY(QString previousText READ previousText CONSTANT)
  Q_PROPERTY(QString nextText READ nextText CONSTANT)
  Q_PROPERTY(QString closeText READ closeText CONSTANT)
 public:
  // `feed` none: the installed one (the recordings are dropped when there is none).
  NoticePopupModel(NoticePopupOptions options, NoticeFeed* feed = nullptr,
                   QObject* parent = nullptr);

  int count() const { return static_cast<int>(pages_.size()); }
  int currentIndex() const { return currentIndex_; }
  void setCurrentIndex(int index);
  QString counterText() const;
  bool hasPrevious() const { return currentIndex_ > 0; }
  bool hasNext() const { return currentIndex_ < count() - 1; }
  // Maps of "id", "title", "date" (empty: no date line), "html" (true: the body is sanitised
  // HTML, else markdown) and "body".
  QVariantList pages() const { return pages_; }
  bool showActions() const { return showActions_; }
  bool dontShowAgain() const { return dontShowAgain_; }
  void setDontShowAgain(bool on);
  bool suppressToday() const { return suppressToday_; }
  void setSuppressToday(bool on);

  QString titleText() const;
  QString dontShowAgainText() const;
  QString suppressTodayText() const;
  QString understandText() const;
  QString previousText() const;
  QString nextText() const;
  QString closeText() const;

  Q_INVOKABLE void previous() { setCurrentIndex(currentIndex_ - 1); }
  Q_INVOKABLE void next() { setCurrentIndex(currentIndex_ + 1); }
  // "I Understand": the ticked recordings are started (not awaited), then the pop-up closes.
  Q_INVOKABLE void acknowledge();
  // The close button, a tap outside or the back key: closes without recording anything.
  Q_INVOKABLE void dismiss();
  Q_INVOKABLE QVariantMap layoutFor(double screenWidth, double screenHeight) const;

 signals:
  void pageChanged();
  void choicesChanged();
  void closeRequested();

 private:
  QVariantList pages_;
  int currentIndex_ = 0;
  std::function<void(int)> onPageChanged_;
  bool showActions_ = false;
  bool dontShowAgain_ = false;
  bool suppressToday_ = false;
  NoticeFeed* feed_;
};

// "I Understand" of a pop-up: today's suppression when ticked, and "Don't show this notice
// again" for the notice of the page shown (only when its id is a positive integer).
void acknowledgeNotices(NoticeFeed& feed, bool suppressToday, bool dontShowAgain,
                        const QVariant& currentId);

// The pop-up model of a dialog content's properties ("notices", "initialIndex",
// "showExtraActions").
NoticePopupModel* noticePopupModelFromProperties(const QVariantMap& properties,
                                                 NoticeFeed* feed = nullptr);

}  // namespace vusk::screens::support
