/*
 * Builds, copies and prints the invite state as a plain value. A first state carries just the
 * user, and a later one comes from copying the previous state and overwriting the fields a change
 * names. The state passed in is left as it was, so old and new can be compared afterwards.
 */
#include "panel_api/invite/invite_state.h"

namespace vusk::panel_api {

namespace {
QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

// Shows sizes and presence rather than contents: an overview with three codes prints "invite: 3
// codes", and the user prints as "set" or "none", so no account data enters the text. The error
// text is printed in full.
QString InviteState::toString() const {
  return QStringLiteral("InviteState(invite: ") +
         (invite ? QStringLiteral("%1 codes").arg(invite->codes.size()) : QStringLiteral("none")) +
         QStringLiteral(", records: ") + QString::number(records.size()) +
         QStringLiteral(", user: ") + (user ? QStringLiteral("set") : QStringLiteral("none")) +
         QStringLiteral(", isLoading: ") + flag(isLoading) +
         QStringLiteral(", isGeneratingCode: ") + flag(isGeneratingCode) +
         QStringLiteral(", isLoadingRecords: ") + flag(isLoadingRecords) +
         QStringLiteral(", error: ") + error.value_or(QStringLiteral("none")) +
         QStringLiteral(", page: ") + QString::number(page) + QStringLiteral(", hasMore: ") +
         flag(hasMore) + QStringLiteral(", pageSize: ") + QString::number(pageSize) + u')';
}

InviteState inviteStateCopyWith(const InviteState& state, const InviteStateChange& change) {
  InviteState next = state;
  if (change.invite) next.invite = *change.invite;
  if (change.records) next.records = *change.records;
  // Like invite, user is an optional inside an optional: an empty outer one keeps the old value,
  // while an outer one holding an empty inner one clears the field.
  if (change.user) next.user = *change.user;
  if (change.isLoading) next.isLoading = *change.isLoading;
  if (change.isGeneratingCode) next.isGeneratingCode = *change.isGeneratingCode;
  if (change.isLoadingRecords) next.isLoadingRecords = *change.isLoadingRecords;
  // Assigned without a test, so a change naming just page = 2 also clears an earlier error; a
  // caller that wants to keep the error must pass it again.
  next.error = change.error;
  if (change.page) next.page = *change.page;
  if (change.hasMore) next.hasMore = *change.hasMore;
  next.pageSize = InviteState::kPageSize;
  return next;
}

InviteState initialInviteState(std::optional<DomainUser> user) {
  InviteState s;
  s.user = std::move(user);
  return s;
}

}  // namespace vusk::panel_api
