/*
 * Holds the home page's header, status and speed values as cached snapshots for QML. Set-up
 * subscribes to the state holders and the page's sources, then takes the first readings. From then
 * on a change only triggers a read function, which gathers its inputs afresh, compares them with
 * the snapshot, and emits one signal for the whole group if something differs.
 */
#include "screens/home/page/home_page_model.h"

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel_api/screen_actions/home_connect.h"
#include "state/app_holders.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/views/load_failed_view.h"

namespace vusk::screens::home {

HomePageModel::HomePageModel(Parts parts, QObject* parent)
    : ui::ScreenState(parent), parts_(parts), bell_(parts.notices, parts.navigator) {
  // noticeBusy is read straight from the bell and not cached, so the bell's own signal has to be
  // passed on as a header change.
  connect(&bell_, &panel_api::NoticeBellModel::busyChanged, this, &HomePageModel::headerChanged);
}

HomePageModel::~HomePageModel() = default;

void HomePageModel::onSetUp() {
  state::Container& c = container();
  keepSubscription(
      c.holder(holders::isMobileViewProvider).listen([this](const bool&, const bool& next) {
        if (next == mobileView_) return;
        mobileView_ = next;
        emit layoutChanged();
      }));
  mobileView_ = c.read(holders::isMobileViewProvider);

  // The delivered values are ignored because the status depends on several holders together. The
  // groups and the selected map are not read by readStatus itself; their changes make it ask the
  // sources for the node name again.
  auto status = [this](const auto&, const auto&) { readStatus(); };
  keepSubscription(c.holder(holders::runTimeProvider).listen(status));
  keepSubscription(c.holder(panel_api::connectingIndicatorHolder).listen(status));
  keepSubscription(c.holder(holders::patchClashConfigProvider).listen(status));
  keepSubscription(c.holder(holders::groupsProvider).listen(status));
  keepSubscription(c.holder(holders::selectedMapProvider).listen(status));
  keepSubscription(c.holder(holders::trafficsProvider).listen([this](const auto&, const auto&) {
    readSpeed();
  }));
  // The callback does not say which answer changed, so both readers run; each stays silent when
  // its own values are the same.
  keepAppWide(parts_.sources.watch([this] {
    readHeader();
    readStatus();
  }));
  readHeader();
  readStatus();
  readSpeed();
}

void HomePageModel::stopOutsideWork() {
  // A bell press still loading shows nothing once the page is gone.
  bell_.setMounted(false);
}

void HomePageModel::setShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  // The phase check keeps a late setShown(true) from mounting the bell again after stopOutsideWork
  // has unmounted it.
  bell_.setMounted(shown && phase() != Phase::tornDown);
  emit headerChanged();
}

bool HomePageModel::tunActionShown() const {
  const ui::Skin& skin = ui::activeSkin();
  return showsTunHeaderAction(skin.id, skin.iconStyle != ui::SkinIconStyle::none);
}

QString HomePageModel::noticeLabel() const { return userMessage("notice", "Notice"); }
QString HomePageModel::supportLabel() const { return userMessage("onlineSupport", "Support"); }
QString HomePageModel::tunLabel() const { return userMessage("tun", "TUN"); }

void HomePageModel::pressNotice() { bell_.press(); }

void HomePageModel::refreshTexts() {
  // The status is cached as finished text and must be rebuilt in the new language, whereas the
  // labels are looked up on each read and need only the signal.
  readStatus();
  emit textsChanged();
}

void HomePageModel::openSupport() {
  // Availability is asked again at the press, as support_ is only the answer from the last header
  // read.
  if (parts_.support && parts_.support->isCustomerServiceAvailable())
    parts_.support->openSupportChat();
}

void HomePageModel::readHeader() {
  const bool filled = parts_.sources.noticesVisible();
  const bool lines = parts_.sources.nodeLinesOffered();
  const bool support = parts_.support && parts_.support->isCustomerServiceAvailable();
  if (filled == bellFilled_ && lines == nodeLines_ && support == support_) return;
  // All three fields are stored before the single signal, so a handler never sees a half-updated
  // header.
  bellFilled_ = filled;
  nodeLines_ = lines;
  support_ = support;
  emit headerChanged();
}

void HomePageModel::readStatus() {
  // refreshTexts can be called by the page at any moment, so the container is left alone outside
  // the set-up phase.
  if (phase() != Phase::setUp) return;
  state::Container& c = container();
  HomeStatusInputs in;
  in.runTimeMs = c.read(holders::runTimeProvider);
  in.busy = c.read(panel_api::connectingIndicatorHolder);
  // Without a run time homeStatusText looks at `busy` alone, so the mode and node are not fetched.
  if (in.runTimeMs) {
    in.mode = c.read(holders::patchClashConfigProvider).mode;
    in.nodeName = parts_.sources.displayedNodeName();
    in.nodeLine = parts_.sources.chosenNodeLine();
  }
  HomeStatusText next = homeStatusText(in);
  if (next == status_) return;
  status_ = std::move(next);
  emit statusChanged();
}

void HomePageModel::readSpeed() {
  if (phase() != Phase::setUp) return;
  SpeedTexts next = speedTexts(container().read(holders::trafficsProvider));
  if (next == speed_) return;
  speed_ = std::move(next);
  emit speedChanged();
}

}  // namespace vusk::screens::home
