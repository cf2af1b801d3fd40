#pragma once

// The invite page ("/mine/invite"): the balance tiles and the Transfer and Withdraw buttons,
// the invite statistics and two tabs, the invite codes with their links and the commission
// records ten at a time. Everything it shows comes from the shared invite state; the page owns
// its tab, its refresh turn and its first load. The transfer, withdrawal and invite-link
// dialogs open on the root navigator, each with a model of its own.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "panel_api/invite/invite_page_actions.h"
#include "panel_api/invite/invite_state.h"
#include "panel_api/screen_actions/page_starts.h"
#include "screens/account/common/retrying_failure_view.h"
#include "screens/account/invite/invite_rules.h"
#include "ui_kit/controls/commission_records.h"

namespace vusk::panel_api {
class ClipboardWriter;
}
namespace vusk::ui {
class LoadFailedProbe;
class RootNavigatorState;
}  // namespace vusk::ui

namespace vusk::screens::account {

// The dialog kinds of the page on the root navigator.
inline constexpr const char* kInviteTransferDialogKind = "inviteTransfer";
inline constexpr const char* kInviteWithdrawDialogKind = "inviteWithdraw";
inline constexpr const char* kInviteLinkDialogKind = "inviteLink";

// Where the page sits: its dialogs, the clipboard, the configured link candidates and closing.
class InvitePageHost {
 public:
  virtual ~InvitePageHost() = default;
  // Null: the dialogs do not open.
  virtual ui::RootNavigatorState* dialogs() = 0;
  // Null: copying does nothing.
  virtual panel_api::ClipboardWriter* clipboard() = 0;
  // The remote configuration's invite domain and first panel address (empty when none).
  virtual QString inviteDomain() const = 0;
  virtual QString panelAddress() const = 0;
  virtual void closePage() = 0;
};

// The remote configuration's link candidates (empty while it is not loaded).
QString configuredInviteDomain();
QString configuredPanelAddress();

// What a shown dialog's view holds: the dialog's own model under `dialog`, Cancel and the
// close after a success through closeRequested, which makes the navigator pop it.
class InviteDialogHandle : public QObject, public panel_api::InviteOverlayView {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the invite page")
  Q_PROPERTY(QObject* dialog READ dialog CONSTANT)
  // The link dialog's link (empty for the other two).
  Q_PROPERTY(QString link READ link CONSTANT)
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
  // The idle status line: "Max transferable: ¥…" or "Withdrawable Amount：¥…".
  Q_PROPERTY(QString amountLine READ amountLine CONSTANT)
 public:
  InviteDialogHandle(ui::RootNavigatorState& navigator, QString link,
                     panel_api::ClipboardWriter* clipboard, QObject* parent = nullptr);

  // Takes the dialog's model over.
  void setDialog(QObject* dialog);
  QObject* dialog() const { return dialog_; }
  QString link() const { return link_; }
  QVariantMap texts() const;
  QString amountLine() const;

  bool isMounted() const override { return mounted_; }
  bool canGoBack() const override;
  void close() override;
  void setMounted(bool mounted) { mounted_ = mounted; }

  Q_INVOKABLE void cancel();
  // The link dialog's "Copy link": the clipboard, the toast, then closed.
  Q_INVOKABLE void copyLink();
  // The withdrawal dialog's chooser entries: {"method", "label"} in list order.
  Q_INVOKABLE QVariantList methodEntries() const;

 signals:
  void closeRequested();

 private:
  QPointer<ui::RootNavigatorState> navigator_;
  QObject* dialog_ = nullptr;
  QString link_;
  panel_api::ClipboardWriter* clipboard_;
  bool mounted_ = true;
};

// Gives `navigator` the views of the three dialog kinds.
void installInviteDialogs(ui::RootNavigatorState& navigator);

class InvitePageState : public QObject {
  Q_OBJECT
  // Panel data: shown again after a while, the page refreshes (RefreshOnVisibleBinding).
  Q_CLASSINFO("refreshWhenShownAgain", "refresh")
  QML_ELEMENT
  QML_UNCREATABLE("made by the invite page binding")
  // "progress" (nothing yet), "failed" (no overview, an error), "content".
  Q_PROPERTY(QString body READ body NOTIFY changed)
  Q_PROPERTY(QObject* failure READ failure NOTIFY changed)
  // accountBalance, commissionBalance, invitees, rate, earnings, pending, pendingAboveZero.
  Q_PROPERTY(QVariantMap figures READ figures NOTIFY changed)
  Q_PROPERTY(int tabIndex READ tabIndex NOTIFY tabChanged)
  // One {"code", "createdText", "link"} per code, in the panel's order.
  Q_PROPERTY(QVariantList codes READ codes NOTIFY changed)
  Q_PROPERTY(QString codesTitle READ codesTitle NOTIFY changed)
  // "progress", "empty" or "cards".
  Q_PROPERTY(QString codesBody READ codesBody NOTIFY changed)
  Q_PROPERTY(bool canCreateCode READ canCreateCode NOTIFY changed)
  Q_PROPERTY(bool linkActionsEnabled READ linkActionsEnabled NOTIFY changed)
  Q_PROPERTY(QObject* records READ records CONSTANT)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
  Q_PROPERTY(double refreshTurn READ refreshTurn NOTIFY refreshTurnChanged)
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)

 public:
  // The container, clock, host and probe (may be null) outlive the page.
  InvitePageState(state::Container& container, Clock& clock, InvitePageHost& host,
                  ui::LoadFailedProbe* probe = nullptr, QObject* parent = nullptr);
  ~InvitePageState() override;

  QString body() const;
  QObject* failure() const;
  QVariantMap figures() const;
  const InviteFigures& figureValues() const { return figures_; }
  int tabIndex() const { return tab_; }
  QVariantList codes() const;
  QString codesTitle() const;
  QString codesBody() const;
  bool canCreateCode() const { return !state_.isGeneratingCode; }
  bool linkActionsEnabled() const;
  ui::CommissionRecordsSection* recordsSection() const { return records_.get(); }
  QObject* records() const;
  bool refreshing() const { return refreshing_; }
  double refreshTurn() const { return actions_.refreshPulse(); }
  QVariantMap texts() const;
  const panel_api::InviteState& state() const { return state_; }
  // The looked-up site address (empty while it runs or when there is none).
  QString siteAddress() const { return siteAddress_; }
  bool siteAddressLoading() const { return siteLoading_; }

  // The page is shown (first call: the first load, without the failure toast) or gone.
  Q_INVOKABLE void pageShown();
  void setMounted(bool mounted);
  bool mounted() const { return mounted_; }

  Q_INVOKABLE void refresh();
  Q_INVOKABLE void selectTab(int index);
  Q_INVOKABLE void createCode();
  Q_INVOKABLE void copyLink(int index);
  Q_INVOKABLE void showLink(int index);
  Q_INVOKABLE void openTransfer();
  Q_INVOKABLE void openWithdraw();
  Q_INVOKABLE void back();
  Q_INVOKABLE QString statusText(qint64 status) const { return commissionStatusText(status); }
  Q_INVOKABLE QColor statusColor(qint64 status) const { return commissionStatusColor(status); }
  Q_INVOKABLE QString amountText(double amount) const;
  Q_INVOKABLE QString dateText(const QDateTime& time) const { return commissionDateText(time); }

  // The refresh of the title bar, the pull and the failure view's retry; `toastOnFailure`
  // shows "Refresh failed, showing previous data" when earlier data stay.
  QCoro::Task<void> refreshInvitePage(bool toastOnFailure = true);
  QCoro::Task<void> firstLoad();
  QCoro::Task<void> createCodeNow();
  // The link a code's card copies and shows.
  QString linkOf(int index) const;

  // The dialogs' handles while they are shown (tests drive them; null when none is shown).
  InviteDialogHandle* shownDialog() const { return shown_; }

 signals:
  void changed();
  void tabChanged();
  void refreshingChanged();
  void refreshTurnChanged();

 private:
  void onState(const panel_api::InviteState& state);
  void startSiteLookup();
  void onSiteAddress();
  void openDialog(const char* kind, std::unique_ptr<QObject> model, QString link,
                  std::unique_ptr<InviteDialogHandle> handle);
  QCoro::Task<void> runDialog(QPointer<ui::RootNavigatorState> navigator, QString kind,
                              QPointer<InviteDialogHandle> handle);
  void setRefreshing(bool refreshing);

  QPointer<state::Container> container_;
  Clock& clock_;
  InvitePageHost& host_;
  panel_api::InvitePageModel actions_;
  std::unique_ptr<ui::CommissionRecordsSection> records_;
  RetryingFailureView failureView_;
  panel_api::InviteState state_;
  InviteFigures figures_;
  state::Subscription watching_;
  state::Subscription siteWatching_;
  QString siteAddress_;
  bool siteLoading_ = false;
  bool siteStarted_ = false;
  int tab_ = 0;
  int refreshes_ = 0;
  bool refreshing_ = false;
  bool mounted_ = true;
  // The page's first load, once, after its first frame.
  std::unique_ptr<panel_api::InvitePageStart> start_;
  QPointer<InviteDialogHandle> shown_;
};

}  // namespace vusk::screens::account
