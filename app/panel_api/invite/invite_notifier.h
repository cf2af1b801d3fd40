#pragma once

// The invite and commission features of the signed-in account in one holder: the overview, the
// commission history page by page (10 a page), a new invite code, moving commission into the
// wallet and filing a withdrawal. Reads go through the panel data holders; every write to the
// panel first waits for the SDK (ensureSdkReadyForCommerce).
//
// `isLoading` keeps a refresh, a transfer and a withdrawal apart (a refresh sets it without
// testing it), `isGeneratingCode` guards code creation and `isLoadingRecords` page loads. When
// a user record arrives while the state has none it is taken over; a sign-out empties the state.

#include <memory>
#include <optional>

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "models/domain_entities.h"
#include "panel_api/invite/invite_state.h"

namespace vusk::panel_api {

class InviteNotifier : public std::enable_shared_from_this<InviteNotifier> {
 public:
  explicit InviteNotifier(state::Container& container);
  ~InviteNotifier();
  InviteNotifier(const InviteNotifier&) = delete;
  InviteNotifier& operator=(const InviteNotifier&) = delete;

  // Subscribes to the current user and the account state; gives the initial state.
  InviteState build(state::Ref& ref);

  const InviteState& state() const { return state_; }

  // Reloads the overview, commission page 1 and the user together. Never fails: false (with
  // the friendly error text in the state, the earlier data kept) when any of them failed.
  QCoro::Task<bool> refreshInviteData();
  // The next page, appended, when there may be one and no page is loading.
  QCoro::Task<void> loadMoreCommission();
  // One page (a page still held is reused); `append` adds it to the records, else replaces
  // them. Nothing while a page loads; a failure keeps the records and leaves no error text.
  QCoro::Task<void> loadCommissionHistory(bool append, int page);
  // Moves `cents` of commission into the wallet, then reloads the overview and the wallet
  // balance. False at once while a refresh, transfer or withdrawal runs. The caller gives
  // cents made from the typed text (commissionCents): a double of the amount may lose a half.
  QCoro::Task<bool> transferCommissionAction(std::int64_t cents);
  // Files a withdrawal of the available commission to `account` by `method`, then reloads the
  // overview and commission page 1. With nothing available it fails before any request.
  QCoro::Task<bool> withdrawCommissionAction(QString account, QString method);
  // A new invite code, then the overview unless another load runs. None on failure or while a
  // code is being made.
  QCoro::Task<std::optional<DomainInviteCode>> createInviteCodeAction();
  // Re-reads the held user record into the state; a failure is only logged.
  QCoro::Task<void> loadWalletBalance();
  // Reloads the overview; skipped while `isLoading` is set unless forced. Sets `isLoading`
  // while it runs; a failure leaves its friendly text.
  QCoro::Task<void> loadInviteInfo(bool force = false);

  // The listeners (tests call them with chosen values).
  void onCurrentUser(const std::optional<DomainUser>& user);
  void onAccountChange(bool wasSignedIn, bool signedIn);

  // Still the container's notifier.
  bool isLive() const;

 private:
  void publish(const InviteStateChange& change);
  void replaceState(InviteState next);

  QPointer<state::Container> container_;
  InviteState state_;
  state::Subscription userListener_;
  state::Subscription accountListener_;
};

struct InviteHandle {
  std::shared_ptr<InviteNotifier> notifier;
  InviteState state;
  bool operator==(const InviteHandle&) const = default;
};
// Created on first use; the screens bind to its state.
extern const state::HolderDef<InviteHandle> inviteProvider;

}  // namespace vusk::panel_api
