/*
 * Maps the invite state to a layout and a list of row maps, and answers the view from that stored
 * copy. setState replaces both before it emits changed, so a handler reads layout and rows of the
 * same state. loadMore only forwards the request; the footer changes when the next state is passed
 * in.
 */
#include "ui_kit/controls/commission_records.h"

#include <QVariantMap>

#include "foundation/user_messages.h"

namespace vusk::ui {

CommissionSectionLayout commissionRecordsLayout(const panel_api::InviteState& state) {
  CommissionSectionLayout layout;
  // Loading fills the body only while there are no records. With 20 records, more pages and a load
  // running, the body stays rows and the progress moves to the footer.
  if (state.records.empty()) {
    layout.body =
        state.isLoadingRecords ? CommissionSectionBody::progress : CommissionSectionBody::empty;
    return layout;
  }
  layout.body = CommissionSectionBody::rows;
  // Without more pages the footer stays none, even while isLoadingRecords is set.
  if (state.hasMore)
    layout.footer = state.isLoadingRecords ? CommissionSectionFooter::progress
                                           : CommissionSectionFooter::loadMoreButton;
  return layout;
}

CommissionRecordsSection::CommissionRecordsSection(std::function<void()> loadMore, QObject* parent)
    : QObject(parent), loadMore_(std::move(loadMore)) {}

void CommissionRecordsSection::setState(const panel_api::InviteState& state) {
  layout_ = commissionRecordsLayout(state);
  QVariantList rows;
  rows.reserve(static_cast<qsizetype>(state.records.size()));
  // The map keys are what the QML rows look up by name, so a key renamed here must be renamed
  // there too.
  for (const DomainCommission& r : state.records)
    rows.append(QVariantMap{{QStringLiteral("id"), QVariant::fromValue<qint64>(r.id)},
                            {QStringLiteral("tradeNo"), QString::fromStdString(r.tradeNo)},
                            {QStringLiteral("amount"), r.amount},
                            {QStringLiteral("status"), QVariant::fromValue<qint64>(r.status)},
                            {QStringLiteral("createdAt"), r.createdAt}});
  rows_ = std::move(rows);
  emit changed();
}

QString CommissionRecordsSection::body() const {
  // There is no default case, so the compiler can warn when an enumerator is added without a name
  // here.
  switch (layout_.body) {
    case CommissionSectionBody::progress:
      return QStringLiteral("progress");
    case CommissionSectionBody::empty:
      return QStringLiteral("empty");
    case CommissionSectionBody::rows:
      break;
  }
  return QStringLiteral("rows");
}

QString CommissionRecordsSection::footer() const {
  switch (layout_.footer) {
    case CommissionSectionFooter::loadMoreButton:
      return QStringLiteral("loadMore");
    case CommissionSectionFooter::progress:
      return QStringLiteral("progress");
    case CommissionSectionFooter::none:
      break;
  }
  return QStringLiteral("none");
}

QString CommissionRecordsSection::emptyText() const {
  return userMessage("noCommissionRecord", "No commission records");
}

QString CommissionRecordsSection::loadMoreText() const {
  return userMessage("loadMore", "Load More");
}

// Without a callback this does nothing, since calling an empty std::function would throw.
void CommissionRecordsSection::loadMore() {
  // A second tap while the page loads finds the progress indicator, not the button.
  if (layout_.footer != CommissionSectionFooter::loadMoreButton || !loadMore_) return;
  loadMore_();
}

}  // namespace vusk::ui
