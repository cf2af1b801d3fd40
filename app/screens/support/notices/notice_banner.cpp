/*
 * Shows the visible notices' titles one after another, driven by two timers on the injected clock.
 * A feed change or a view coming on screen leads to rebuild(), which reloads the titles, starts
 * the slide-in and arms the cycle timer. When that fires, slide() takes the title out, its
 * callback advances the index, and rebuild() begins the next round. The timer callbacks test
 * alive_, which the destructor clears, so a late tick leaves a destroyed model alone.
 */
#include "screens/support/notices/notice_banner.h"

#include <QEasingCurve>
#include <QTextDocument>
#include <cmath>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"

namespace vusk::screens::support {

namespace {
// The longest wait between two steps of a slide: 300 ms needs about 19 steps, the last one
// shortened.
constexpr Millis kFrame{16};
}

QString bannerTitleText(const QString& markdown) {
  QTextDocument doc;
  doc.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                            QTextDocument::MarkdownNoHTML));
  // simplified() turns line breaks into single spaces, so a title of two paragraphs still gives
  // one line.
  return doc.toPlainText().simplified();
}

NoticeBannerModel::NoticeBannerModel(QObject* parent)
    : NoticeBannerModel(noticeServices().feed, noticeServices().clock, noticeServices().navigator,
                        parent) {}

NoticeBannerModel::NoticeBannerModel(NoticeFeed* feed, Clock* clock, GlobalNavigator* navigator,
                                     QObject* parent)
    : QObject(parent), feed_(feed), clock_(clock ? clock : &systemClock()), navigator_(navigator) {
  if (feed_) connect(feed_, &NoticeFeed::changed, this, &NoticeBannerModel::rebuild);
  // Nothing is shown yet, so this first pass fills the titles but starts no timer.
  rebuild();
}

NoticeBannerModel::~NoticeBannerModel() {
  *alive_ = false;
  stopTimers();
}

void NoticeBannerModel::stopTimers() {
  // The id is zeroed as it is cancelled, because 0 stands for "no timer pending".
  if (frameTimer_) clock_->cancel(std::exchange(frameTimer_, 0));
  if (cycleTimer_) clock_->cancel(std::exchange(cycleTimer_, 0));
}

QString NoticeBannerModel::title() const {
  if (titles_.isEmpty()) return {};
  return titles_[currentIndex_ % titles_.size()];
}

double NoticeBannerModel::slideOffset() const {
  // The easing is applied only here and progress_ stays linear, so a slide can turn back from
  // part-way. Progress 0.25 eases to 0.125, which gives an offset of 0.875.
  return 1.0 - QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(progress_);
}

QString NoticeBannerModel::closeText() const { return userMessage("close", "Close"); }

void NoticeBannerModel::setShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  emit shownChanged();
  if (!shown_) {
    stopTimers();
    // progress_ keeps its value, so a strip hidden in mid-slide goes on from there when it is
    // shown again.
    sliding_ = false;
    return;
  }
  if (!refreshed_ && feed_) {
    refreshed_ = true;
    startDetached(feed_->refresh(false));
  }
  rebuild();
}

void NoticeBannerModel::rebuild() {
  QStringList titles;
  std::vector<std::int64_t> ids;
  if (feed_) {
    for (const DomainNotice& n : panel_api::visibleNotices(feed_->state())) {
      titles.append(bannerTitleText(QString::fromStdString(n.title)));
      ids.push_back(n.id);
    }
  }
  // The ids count as well as the titles: close() needs the new id even when the text reads the
  // same.
  if (titles != titles_ || ids != ids_) {
    titles_ = titles;
    ids_ = ids;
    // Keeps the index inside a shorter list: index 3 with two titles left becomes 1.
    if (!titles_.isEmpty()) currentIndex_ %= static_cast<int>(titles_.size());
    emit changed();
  }
  if (cycleTimer_) clock_->cancel(std::exchange(cycleTimer_, 0));
  if (titles_.isEmpty() || !shown_) return;
  // The slide-in runs on (a running one is not started over).
  if (!(sliding_ && in_) && progress_ < 1) slide(true, {});
  if (titles_.size() < 2) return;
  std::weak_ptr<bool> alive = alive_;
  cycleTimer_ = clock_->schedule(kBannerCycle, [this, alive] {
    if (!alive.lock() || !*alive.lock()) return;
    cycleTimer_ = 0;
    if (!shown_) return;
    slide(false, [this] {
      if (!shown_ || titles_.isEmpty()) return;
      // The index moves only when the old title is fully out, so the text does not change in view.
      // With three titles, 2 goes to 3 % 3 = 0.
      currentIndex_ = (currentIndex_ + 1) % static_cast<int>(titles_.size());
      emit changed();
      rebuild();
    });
  });
}

// A new slide replaces the running one from its present position and drops that one's callback. A
// slide-out that is turned back therefore does not advance the index.
void NoticeBannerModel::slide(bool in, std::function<void()> done) {
  in_ = in;
  sliding_ = true;
  startProgress_ = progress_;
  slideStart_ = clock_->monotonic();
  slideDone_ = std::move(done);
  if (frameTimer_) clock_->cancel(std::exchange(frameTimer_, 0));
  frame();
}

void NoticeBannerModel::frame() {
  frameTimer_ = 0;
  if (!sliding_) return;
  const double span = static_cast<double>(kBannerSlide.count());
  // The share of the full distance covered so far: 75 ms gives 0.25, so a slide-in begun at 0.4 is
  // then at 0.65.
  const double moved = static_cast<double>((clock_->monotonic() - slideStart_).count()) / span;
  const double target = in_ ? 1.0 : 0.0;
  // Each way takes 300 ms over the whole distance; a slide from part-way takes its share.
  progress_ = in_ ? std::min(1.0, startProgress_ + moved) : std::max(0.0, startProgress_ - moved);
  emit slideChanged();
  // The exact comparison works because min and max return the bound itself once it is reached.
  if (progress_ == target) {
    // The flag and the callback are cleared before the callback runs, since it may start the next
    // slide through rebuild() and set both again.
    sliding_ = false;
    if (auto done = std::exchange(slideDone_, {})) done();
    return;
  }
  // The last frame falls on the slide's end.
  const double left = (in_ ? target - progress_ : progress_ - target) * span;
  // With 5 ms left the wait is 5, not 16. The floor of 1 ms keeps a remainder that rounds to 0
  // from rescheduling without time passing.
  const Millis wait = std::min(kFrame, Millis(std::max<qint64>(1, std::llround(left))));
  std::weak_ptr<bool> alive = alive_;
  frameTimer_ = clock_->schedule(wait, [this, alive] {
    const auto held = alive.lock();
    if (held && *held) frame();
  });
}

void NoticeBannerModel::tap() {
  if (!feed_) return;
  const std::vector<DomainNotice> visible = panel_api::visibleNotices(feed_->state());
  if (visible.empty()) return;
  GlobalNavigator& navigator = navigator_ ? *navigator_ : GlobalNavigator::instance();
  const int index = currentIndex_ % static_cast<int>(visible.size());
  // The lambda captures nothing: its parameters live in the coroutine frame, while captures would
  // be gone with the temporary lambda after the first suspension.
  startDetached([](GlobalNavigator* nav, DialogContent content) -> QCoro::Task<void> {
    QCoro::Task<std::optional<QVariant>> showing = showRootDialog(*nav, std::move(content));
    co_await std::move(showing);
  }(&navigator, noticePopupDialogContent(visible, index, false)));
}

void NoticeBannerModel::close() {
  // Only a lone notice can be closed, the same condition as showClose(). The strip itself changes
  // when the feed next emits changed().
  if (!feed_ || ids_.size() != 1) return;
  startDetached(feed_->dismissOnBanner(ids_.front()));
}

}  // namespace vusk::screens::support
