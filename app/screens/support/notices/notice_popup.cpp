/*
 * Prepares what the pop-up shows and carries out its buttons. The constructor turns each notice
 * map into a finished page through pageOf(), and the page list stays fixed after that. Paging and
 * the two tick boxes only change the model's own state, until acknowledge() hands the ticks to the
 * feed. Both ways out end in closeRequested(), so the dialog's host has to act on that signal.
 */
#include "screens/support/notices/notice_popup.h"

#include <algorithm>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel_content/notice_body.h"

namespace vusk::screens::support {

NoticePopupLayout noticePopupLayout(double screenWidth, double screenHeight) {
  NoticePopupLayout l;
  l.compact = screenHeight < 520;
  // A width of 360 gives 304, and exactly 600 still takes this branch and gives 544. The floor of
  // 0 keeps a tiny screen from giving a negative width.
  l.maxWidth = screenWidth > 600 ? 560 : std::max(0.0, screenWidth - 2 * 28);
  if (l.compact) {
    // A screen 500 high gives 452.
    l.maxHeight = std::max(0.0, screenHeight - 2 * 24);
    l.noticeAreaHeight = 220;
  } else {
    // A height of 900 gives 630, held at 600; a height of 520 gives 364, raised to 420.
    l.maxHeight = std::clamp(0.7 * screenHeight, 420.0, 600.0);
    l.noticeAreaHeight = 0;
  }
  return l;
}

namespace {

// A notice's epoch seconds, or none for a missing or zero time.
QVariant epochOf(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return {};
  bool ok = false;
  const qlonglong n = v.toLongLong(&ok);
  // Zero and negative seconds count as no time, the same rule as in noticeMaps().
  if (ok) return n > 0 ? QVariant::fromValue<qlonglong>(n) : QVariant();
  // A value that does not convert to an integer is passed on unchanged for the date formatter.
  return v;
}

QVariantMap pageOf(const QVariantMap& notice) {
  QVariantMap page;
  page.insert(QStringLiteral("id"), notice.value(QStringLiteral("id")));
  page.insert(QStringLiteral("title"), notice.value(QStringLiteral("title")).toString());
  const QVariant created = epochOf(notice.value(QStringLiteral("createdAt")));
  const QVariant updated = epochOf(notice.value(QStringLiteral("updatedAt")));
  // A date line when either time is known; it shows the creation time.
  page.insert(QStringLiteral("date"), created.isValid() || updated.isValid()
                                          ? content::formatNoticeDate(created)
                                          : QString());
  const QVariant text = notice.value(QStringLiteral("content"));
  // Missing content goes in as nullopt, so it stays distinct from content that is present but
  // empty.
  const content::NoticeBody body = content::buildNoticeBody(
      text.isValid() && !text.isNull() ? std::optional<QString>(text.toString()) : std::nullopt);
  page.insert(QStringLiteral("html"), body.type == content::NoticeRenderType::html);
  page.insert(QStringLiteral("body"), body.text);
  return page;
}

}  // namespace

NoticePopupModel::NoticePopupModel(NoticePopupOptions options, NoticeFeed* feed, QObject* parent)
    : QObject(parent),
      onPageChanged_(std::move(options.onPageChanged)),
      showActions_(options.showActions),
      feed_(feed ? feed : noticeServices().feed) {
  for (const QVariant& n : options.notices) pages_.append(pageOf(n.toMap()));
  // The pages must be filled first, since count() reads them. With three notices an index of 7
  // becomes 2; the inner max keeps the upper bound at 0 for an empty list, as std::clamp needs low
  // <= high.
  currentIndex_ = std::clamp(options.initialIndex, 0, std::max(0, count() - 1));
}

// previous() and next() come through here too, so a step past either end is clamped back to the
// current page and emits nothing. The empty case returns first because its upper bound would be
// -1.
void NoticePopupModel::setCurrentIndex(int index) {
  if (count() == 0) return;
  index = std::clamp(index, 0, count() - 1);
  if (index == currentIndex_) return;
  currentIndex_ = index;
  emit pageChanged();
  // Called after the signal, when currentIndex_ already holds the new page.
  if (onPageChanged_) onPageChanged_(index);
}

QString NoticePopupModel::counterText() const {
  if (count() < 2) return {};
  // Counted from one for the reader: index 1 of three pages gives "2 / 3".
  return QString::number(currentIndex_ + 1) + QStringLiteral(" / ") + QString::number(count());
}

void NoticePopupModel::setDontShowAgain(bool on) {
  // An unchanged value emits nothing, so a view that writes back what it has just read does not
  // set off another round.
  if (dontShowAgain_ == on) return;
  dontShowAgain_ = on;
  emit choicesChanged();
}

void NoticePopupModel::setSuppressToday(bool on) {
  if (suppressToday_ == on) return;
  suppressToday_ = on;
  emit choicesChanged();
}

QString NoticePopupModel::titleText() const { return userMessage("notice", "Notice"); }
QString NoticePopupModel::dontShowAgainText() const {
  return userMessage("noticeDontShowAgain", "Don't show this notice again");
}
QString NoticePopupModel::suppressTodayText() const {
  return userMessage("noticeSuppressToday", "Don't show today");
}
QString NoticePopupModel::understandText() const {
  return userMessage("iUnderstand", "I Understand");
}
QString NoticePopupModel::previousText() const { return userMessage("xboardPrevious", "Previous"); }
QString NoticePopupModel::nextText() const { return userMessage("xboardNext", "Next"); }
QString NoticePopupModel::closeText() const { return userMessage("close", "Close"); }

void acknowledgeNotices(NoticeFeed& feed, bool suppressToday, bool dontShowAgain,
                        const QVariant& currentId) {
  // The two choices are independent: either, both or neither may start a task.
  if (suppressToday) startDetached(feed.suppressPopupToday());
  if (!dontShowAgain) return;
  // A missing or non-numeric id leaves ok false, so such a page starts no dismissal.
  bool ok = false;
  const qlonglong id = currentId.toLongLong(&ok);
  if (ok && id > 0) startDetached(feed.dismissPopupForever(id));
}

void NoticePopupModel::acknowledge() {
  // Without a feed or pages nothing is recorded, but the pop-up still closes.
  if (feed_ && count() > 0)
    acknowledgeNotices(*feed_, suppressToday_, dontShowAgain_,
                       pages_[currentIndex_].toMap().value(QStringLiteral("id")));
  emit closeRequested();
}

void NoticePopupModel::dismiss() { emit closeRequested(); }

QVariantMap NoticePopupModel::layoutFor(double screenWidth, double screenHeight) const {
  const NoticePopupLayout l = noticePopupLayout(screenWidth, screenHeight);
  // The layout struct has no properties that QML could read, so its values go out as a map under
  // the same names.
  return {{QStringLiteral("compact"), l.compact},
          {QStringLiteral("maxWidth"), l.maxWidth},
          {QStringLiteral("maxHeight"), l.maxHeight},
          {QStringLiteral("noticeAreaHeight"), l.noticeAreaHeight}};
}

// The model is returned without a parent, so the caller must take ownership. Missing properties
// give an empty list, page 0 and no footer, and no page callback is set on this route.
NoticePopupModel* noticePopupModelFromProperties(const QVariantMap& p, NoticeFeed* feed) {
  NoticePopupOptions options;
  options.notices = p.value(QStringLiteral("notices")).toList();
  options.initialIndex = p.value(QStringLiteral("initialIndex")).toInt();
  options.showActions = p.value(QStringLiteral("showExtraActions")).toBool();
  return new NoticePopupModel(std::move(options), feed);
}

}  // namespace vusk::screens::support
