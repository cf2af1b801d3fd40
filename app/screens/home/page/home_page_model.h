#pragma once

// The home page's view-model: the header bar's tiles (the bell with its single-flight notice
// action, the node-line tile, support and the TUN panel), the narrow-layout flag the page
// rebuilds on, and the two-line status with the speed pill under the connect button. The
// dashboard pieces themselves come from their own parts; the page only places them.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "foundation/state/state_container.h"
#include "foundation/toasts.h"
#include "panel_api/screen_actions/home_actions.h"
#include "screens/home/page/home_page_rules.h"
#include "ui_kit/screen_state/screen_state.h"

namespace vusk::ui {
class SupportChat;
}

namespace vusk::screens::home {

// What the page reads of the node views and the remote configuration.
class HomePageSources {
 public:
  virtual ~HomePageSources() = default;
  // The node the status line names (empty when there is none).
  virtual QString displayedNodeName() = 0;
  // The chosen node line's name; none for the default route.
  virtual std::optional<QString> chosenNodeLine() = 0;
  // Whether the remote configuration offers node lines (the header's node-line tile).
  virtual bool nodeLinesOffered() = 0;
  // Whether a notice is visible and not dismissed (the bell's fill).
  virtual bool noticesVisible() = 0;
  // Calls `changed` whenever one of the answers above may have changed.
  virtual state::Subscription watch(std::function<void()> changed) = 0;
};

// The view-models of the pieces the page places; none is owned by the page, any may be null
// (the slot is then left empty).
struct HomePagePieces {
  QObject* connectButton = nullptr;     // GlowingConnectButton (the glowing look)
  QObject* connectControl = nullptr;    // ConnectControl (the home shells' looks)
  QObject* firstConnectHint = nullptr;  // FirstConnectHintState
  QObject* exitLine = nullptr;          // ExitCountryLineModel
  QObject* modeBinding = nullptr;       // OutboundModeBinding
  QObject* modeSegments = nullptr;      // HomeModeSegmentsModel (the TUN segment's tap)
  QObject* tunTile = nullptr;           // TunTileModel
  QObject* recommendedApps = nullptr;   // RecommendedAppsStripModel
  QObject* statusBinding = nullptr;     // HomeStatusBinding (what the skins' status looks read)
  QObject* chainBanner = nullptr;       // ChainInactiveBannerModel
  QObject* myPlanCard = nullptr;        // MyPlanCardModel
  QObject* fastestPanel = nullptr;      // FastestNodePanelModel
  QObject* quickActions = nullptr;      // HomeQuickActionsModel
  QObject* nodeCard = nullptr;          // NodeSelectionCardModel
  QObject* nodeList = nullptr;          // GroupNodeListModel (the shield's node panel)
  QObject* nodeLineChip = nullptr;      // NodeLineEntryModel (the header's node-line chip)
  QObject* nodeServices = nullptr;      // NodeCardServices (the node list's tiles)
  QObject* boardMode = nullptr;         // BoardOutboundModeModel (the grouped lists' mode tile)
  QObject* modeSheet = nullptr;         // QuickModeSheetPresenter (that tile's mode sheet)
};

class HomePageModel : public ui::ScreenState {
  Q_OBJECT
  Q_PROPERTY(bool mobileView READ mobileView NOTIFY layoutChanged)
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY headerChanged)
  // Header bar.
  Q_PROPERTY(bool bellFilled READ bellFilled NOTIFY headerChanged)
  Q_PROPERTY(bool noticeBusy READ noticeBusy NOTIFY headerChanged)
  Q_PROPERTY(bool nodeLineTileShown READ nodeLineTileShown NOTIFY headerChanged)
  Q_PROPERTY(bool supportShown READ supportShown NOTIFY headerChanged)
  Q_PROPERTY(bool tunActionShown READ tunActionShown CONSTANT)
  Q_PROPERTY(QString noticeLabel READ noticeLabel NOTIFY textsChanged)
  Q_PROPERTY(QString supportLabel READ supportLabel NOTIFY textsChanged)
  Q_PROPERTY(QString tunLabel READ tunLabel NOTIFY textsChanged)
  // Status line and speed pill.
  Q_PROPERTY(bool connected READ connected NOTIFY statusChanged)
  Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY statusChanged)
  Q_PROPERTY(QString statusSubtitle READ statusSubtitle NOTIFY statusChanged)
  Q_PROPERTY(QString statusTone READ statusTone NOTIFY statusChanged)
  Q_PROPERTY(double statusSubtitleOpacity READ statusSubtitleOpacity NOTIFY statusChanged)
  Q_PROPERTY(QString downRate READ downRate NOTIFY speedChanged)
  Q_PROPERTY(QString upRate READ upRate NOTIFY speedChanged)
  // The pieces' view-models.
  Q_PROPERTY(QObject* connectButton READ connectButton CONSTANT)
  Q_PROPERTY(QObject* connectControl READ connectControl CONSTANT)
  Q_PROPERTY(QObject* firstConnectHint READ firstConnectHint CONSTANT)
  Q_PROPERTY(QObject* exitLine READ exitLine CONSTANT)
  Q_PROPERTY(QObject* modeBinding READ modeBinding CONSTANT)
  Q_PROPERTY(QObject* modeSegments READ modeSegments CONSTANT)
  Q_PROPERTY(QObject* tunTile READ tunTile CONSTANT)
  Q_PROPERTY(QObject* recommendedApps READ recommendedApps CONSTANT)
  Q_PROPERTY(QObject* statusBinding READ statusBinding CONSTANT)
  Q_PROPERTY(QObject* chainBanner READ chainBanner CONSTANT)
  Q_PROPERTY(QObject* myPlanCard READ myPlanCard CONSTANT)
  Q_PROPERTY(QObject* nodeLineChip READ nodeLineChip CONSTANT)
  // The node tiles' services; none: the node list's plain rows.
  Q_PROPERTY(QObject* nodeServices READ nodeServices CONSTANT)
  Q_PROPERTY(QObject* fastestPanel READ fastestPanel CONSTANT)
  Q_PROPERTY(QObject* quickActions READ quickActions CONSTANT)
  Q_PROPERTY(QObject* nodeCard READ nodeCard CONSTANT)
  Q_PROPERTY(QObject* nodeList READ nodeList CONSTANT)
  Q_PROPERTY(QObject* boardMode READ boardMode CONSTANT)
  Q_PROPERTY(QObject* modeSheet READ modeSheet CONSTANT)

 public:
  struct Parts {
    panel_api::NoticesSource& notices;
    GlobalNavigator& navigator;
    HomePageSources& sources;
    // Null: no support entry.
    ui::SupportChat* support = nullptr;
    HomePagePieces pieces = {};
  };
  // Every part outlives the model. Nothing is read before setUp.
  explicit HomePageModel(Parts parts, QObject* parent = nullptr);
  ~HomePageModel() override;

  bool mobileView() const { return mobileView_; }
  bool shown() const { return shown_; }
  void setShown(bool shown);

  bool bellFilled() const { return bellFilled_; }
  bool noticeBusy() const { return bell_.busy(); }
  bool nodeLineTileShown() const { return nodeLines_; }
  bool supportShown() const { return support_; }
  bool tunActionShown() const;
  QString noticeLabel() const;
  QString supportLabel() const;
  QString tunLabel() const;

  bool connected() const { return status_.connected; }
  QString statusTitle() const { return status_.title; }
  QString statusSubtitle() const { return status_.subtitle; }
  QString statusTone() const { return toString(status_.tone); }
  double statusSubtitleOpacity() const { return status_.subtitleOpacity; }
  const HomeStatusText& status() const { return status_; }
  QObject* connectButton() const { return parts_.pieces.connectButton; }
  QObject* connectControl() const { return parts_.pieces.connectControl; }
  QObject* firstConnectHint() const { return parts_.pieces.firstConnectHint; }
  QObject* exitLine() const { return parts_.pieces.exitLine; }
  QObject* modeBinding() const { return parts_.pieces.modeBinding; }
  QObject* modeSegments() const { return parts_.pieces.modeSegments; }
  QObject* tunTile() const { return parts_.pieces.tunTile; }
  QObject* recommendedApps() const { return parts_.pieces.recommendedApps; }
  QObject* statusBinding() const { return parts_.pieces.statusBinding; }
  QObject* chainBanner() const { return parts_.pieces.chainBanner; }
  QObject* myPlanCard() const { return parts_.pieces.myPlanCard; }
  QObject* nodeLineChip() const { return parts_.pieces.nodeLineChip; }
  QObject* nodeServices() const { return parts_.pieces.nodeServices; }
  QObject* fastestPanel() const { return parts_.pieces.fastestPanel; }
  QObject* quickActions() const { return parts_.pieces.quickActions; }
  QObject* nodeCard() const { return parts_.pieces.nodeCard; }
  QObject* nodeList() const { return parts_.pieces.nodeList; }
  QObject* boardMode() const { return parts_.pieces.boardMode; }
  QObject* modeSheet() const { return parts_.pieces.modeSheet; }
  QString downRate() const { return speed_.down; }
  QString upRate() const { return speed_.up; }

  Q_INVOKABLE int toolbarIconSizeFor(double windowWidth) const {
    return toolbarIconSize(windowWidth);
  }
  // The bell: one open of the announcements at a time.
  Q_INVOKABLE void pressNotice();
  Q_INVOKABLE void openSupport();
  // The catalogue changed: the labels and the status lines are read again (the page calls it
  // when it is built, which a language change does).
  Q_INVOKABLE void refreshTexts();

  panel_api::NoticeBellModel& bell() { return bell_; }

 signals:
  void layoutChanged();
  void headerChanged();
  void textsChanged();
  void statusChanged();
  void speedChanged();

 protected:
  void onSetUp() override;
  void stopOutsideWork() override;

 private:
  void readHeader();
  void readStatus();
  void readSpeed();

  Parts parts_;
  panel_api::NoticeBellModel bell_;
  bool shown_ = true;
  bool mobileView_ = false;
  bool bellFilled_ = false;
  bool nodeLines_ = false;
  bool support_ = false;
  HomeStatusText status_;
  SpeedTexts speed_;
};

}  // namespace vusk::screens::home
