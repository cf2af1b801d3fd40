#pragma once

// What the invite pages show: the invite overview (codes and statistics), the commission
// history loaded so far, the user record for the wallet and commission balances, the three
// flags that keep the holder's operations apart, and the text of the last failure.

#include <QString>
#include <optional>
#include <vector>

#include "models/domain_entities.h"

namespace vusk::panel_api {

struct InviteState {
  static constexpr int kPageSize = 10;

  std::optional<DomainInvite> invite;
  std::vector<DomainCommission> records;
  std::optional<DomainUser> user;
  // A refresh, a transfer or a withdrawal runs (the guard of those three).
  bool isLoading = false;
  bool isGeneratingCode = false;
  bool isLoadingRecords = false;
  std::optional<QString> error;
  // The last commission page loaded; pages count from 1.
  int page = 1;
  bool hasMore = true;
  int pageSize = kPageSize;

  bool operator==(const InviteState&) const = default;
  QString toString() const;
  // The overview's available commission (currency units), 0 without an overview.
  double availableCommission() const { return invite ? invite->stats.availableCommission : 0; }
};

// A copy names the fields it changes; the error is always replaced (none when the change does
// not name one) and the page size stays 10.
struct InviteStateChange {
  std::optional<std::optional<DomainInvite>> invite;
  std::optional<std::vector<DomainCommission>> records;
  std::optional<std::optional<DomainUser>> user;
  std::optional<bool> isLoading;
  std::optional<bool> isGeneratingCode;
  std::optional<bool> isLoadingRecords;
  std::optional<QString> error;
  std::optional<int> page;
  std::optional<bool> hasMore;
};

InviteState inviteStateCopyWith(const InviteState& state, const InviteStateChange& change);

// Nothing loaded yet, with the account's current user (the empty state of a sign-out has none).
InviteState initialInviteState(std::optional<DomainUser> user);

}  // namespace vusk::panel_api
